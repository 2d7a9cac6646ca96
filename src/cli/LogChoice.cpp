// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/LogChoice.h"

#include <algorithm>

#include "storage/OutdoorLog.h"

namespace Halvo::Cli {
namespace {
namespace fs = std::filesystem;
using Outdoor::LogStatusValue;
using Outdoor::OutdoorLog;

// What the file of a log says of it; a damaged file says nothing to be trusted.
struct Stored {
  int status;
  bool damaged;
};
Stored StoredOf(const fs::path& container) {
  OutdoorLog log(container.string());
  return {log.LogStatus().Get(), !log.Damage().empty()};
}

// The logs the user named; each must be downloaded.
Outcome Named(const std::vector<std::string>& names, const LogLibrary& library,
              std::vector<fs::path>& chosen) {
  for (const std::string& name : names) {
    std::string error;
    const fs::path container = library.Find(name, error);
    if (container.empty()) {
      return Outcome::Fail(ExitStatus::kFailed, error);
    }
    const Stored stored = StoredOf(container);
    if (!stored.damaged && stored.status == LogStatusValue::kHeaderOnly) {
      return Outcome::Fail(ExitStatus::kFailed,
                           "log \"" + name + "\" is not downloaded yet: run download first");
    }
    if (std::find(chosen.begin(), chosen.end(), container) == chosen.end()) {
      chosen.push_back(container);
    }
  }
  return Outcome::Ok();
}

// A damaged file is among them, so that the user hears of it.
std::vector<fs::path> Downloaded(const LogLibrary& library, bool all) {
  std::vector<fs::path> chosen;
  for (const fs::path& container : library.Containers()) {
    const Stored stored = StoredOf(container);
    if (stored.damaged || stored.status == LogStatusValue::kDownloaded ||
        (all && stored.status == LogStatusValue::kExported)) {
      chosen.push_back(container);
    }
  }
  return chosen;
}

}  // namespace

Outcome ChooseLogs(const std::vector<std::string>& names, const LogLibrary& library, bool all,
                   std::vector<fs::path>& chosen) {
  if (names.empty()) {
    chosen = Downloaded(library, all);
    return Outcome::Ok();
  }
  return Named(names, library, chosen);
}

}  // namespace Halvo::Cli
