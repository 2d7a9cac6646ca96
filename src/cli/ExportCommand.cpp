#include "cli/ExportCommand.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "cli/ExportDesktop.h"
#include "cli/LogLibrary.h"
#include "cli/ProgressView.h"
#include "core/events/Events.h"
#include "export/GoogleManager.h"
#include "storage/OutdoorLog.h"
#include "toolkit/Events.h"

namespace Halvo::Cli {
using namespace Outdoor;
namespace fs = std::filesystem;

namespace {

// The export tells the user of a failure through an alert; here it becomes the command's
// error line.
class LastMessage {
 public:
  LastMessage() : observer_(this, &LastMessage::OnAlert) {}
  const std::string& Text() const { return text_; }
  void Clear() { text_.clear(); }

 private:
  void OnAlert(const ev_UserAlertEvent& event) { text_ = event->text; }

  std::string text_;
  SwToolkit::TValueEventObserverProxy<LastMessage, ev_UserAlertEvent> observer_;
};

int StatusOf(const fs::path& container) {
  OutdoorLog log(container.string());
  return log.LogStatus().Get();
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
    if (StatusOf(container) == LogStatusValue::kHeaderOnly) {
      return Outcome::Fail(ExitStatus::kFailed,
                           "log \"" + name + "\" is not downloaded yet: run download first");
    }
    if (std::find(chosen.begin(), chosen.end(), container) == chosen.end()) {
      chosen.push_back(container);
    }
  }
  return Outcome::Ok();
}

// The downloaded logs not exported yet, or with all every downloaded log.
std::vector<fs::path> Downloaded(const LogLibrary& library, bool all) {
  std::vector<fs::path> chosen;
  for (const fs::path& container : library.Containers()) {
    const int status = StatusOf(container);
    if (status == LogStatusValue::kDownloaded || (all && status == LogStatusValue::kExported)) {
      chosen.push_back(container);
    }
  }
  return chosen;
}

// A copy of the KML file in the folder the user gave; "" when done, else why not.
std::string CopyTo(const fs::path& kml, const fs::path& folder) {
  std::error_code ec;
  if (fs::equivalent(kml.parent_path(), folder, ec)) {
    return "";
  }
  if (!fs::copy_file(kml, folder / kml.filename(), fs::copy_options::overwrite_existing, ec)) {
    return "could not copy " + kml.string() + " to " + folder.string() + ": " + ec.message();
  }
  return "";
}

class Exporter {
 public:
  Exporter(const Invocation& invocation, const Installation& installation, ProgressView& view)
      : google_(ExportSetup(invocation.open, installation.settingsFile)),
        outFolder_(invocation.outFolder),
        view_(view) {}

  Outcome Export(const fs::path& container) {
    OutdoorLog log(container.string());
    // As when the program loads its library: the log is where its file is now.
    if (log.LogFileName().Text() != container.string()) {
      log.LogFileName().Set(container.string().c_str());
    }
    failure_.Clear();
    if (!google_.Export(&log) || !failure_.Text().empty()) {
      return Outcome::Fail(ExitStatus::kFailed, !failure_.Text().empty()
                                                    ? failure_.Text()
                                                    : "could not export " + container.string());
    }
    const fs::path kml = KmlPathFor(container);
    if (!outFolder_.empty()) {
      if (const std::string error = CopyTo(kml, outFolder_); !error.empty()) {
        return Outcome::Fail(ExitStatus::kFailed, error);
      }
    }
    view_.Line("Exported " + kml.string() +
               (outFolder_.empty() ? "" : ", copied to " + outFolder_.string()));
    return Outcome::Ok();
  }

 private:
  LastMessage failure_;
  GoogleManager google_;
  fs::path outFolder_;
  ProgressView& view_;
};

}  // namespace

Outcome ExportLogs(const Invocation& invocation, const Installation& installation, std::FILE* out) {
  const LogLibrary library(installation.logLibrary);
  std::vector<fs::path> chosen;
  if (invocation.logs.empty()) {
    chosen = Downloaded(library, invocation.all);
  } else if (Outcome outcome = Named(invocation.logs, library, chosen); !outcome.Succeeded()) {
    return outcome;
  }
  ProgressView view(out,
                    invocation.quiet ? ProgressView::Style::kQuiet : ProgressView::Style::kLines);
  if (chosen.empty()) {
    view.Line(invocation.all
                  ? "Nothing to export: no log is downloaded in " + library.Root().string()
                  : "Nothing to export: every downloaded log is exported (--all "
                    "exports them again)");
    return Outcome::Ok();
  }
  std::error_code ec;
  if (!invocation.outFolder.empty() && !fs::is_directory(invocation.outFolder, ec) &&
      !fs::create_directories(invocation.outFolder, ec)) {
    return Outcome::Fail(ExitStatus::kFailed,
                         "could not create " + invocation.outFolder.string() + ": " + ec.message());
  }
  Exporter exporter(invocation, installation, view);
  for (const fs::path& container : chosen) {
    if (Outcome outcome = exporter.Export(container); !outcome.Succeeded()) {
      return outcome;
    }
  }
  return Outcome::Ok();
}

}  // namespace Halvo::Cli
