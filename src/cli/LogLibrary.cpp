// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/LogLibrary.h"

#include <algorithm>
#include <system_error>

#include "core/managers/LogManager.h"

namespace Halvo::Cli {
namespace fs = std::filesystem;

namespace {

// Lists the directories, or the regular files, directly inside folder, sorted by path. If the
// folder cannot be read, or iteration fails partway, the entries found so far are returned. An
// entry whose type cannot be read counts as neither kind and is left out.
std::vector<fs::path> Entries(const fs::path& folder, bool folders) {
  std::vector<fs::path> entries;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (folders ? it->is_directory(typeError) : it->is_regular_file(typeError)) {
      entries.push_back(it->path());
    }
  }
  // directory_iterator gives no set order, so sorting makes Containers come out by unit folder and
  // then by file name.
  std::sort(entries.begin(), entries.end());
  return entries;
}

}  // namespace

LogLibrary::LogLibrary(fs::path root) : root_(std::move(root)) {}

std::vector<fs::path> LogLibrary::Containers() const {
  std::vector<fs::path> containers;
  for (const fs::path& unit : Entries(root_, true)) {
    // Only folders whose names start with the unit prefix are searched; any other folder under the
    // root is ignored.
    if (!unit.filename().string().starts_with(Outdoor::LogManager::kUnitFolderPrefix)) {
      continue;
    }
    for (const fs::path& file : Entries(unit, false)) {
      if (file.extension() == ".dat") {
        containers.push_back(file);
      }
    }
  }
  return containers;
}

fs::path LogLibrary::Find(const std::string& log, std::string& error) const {
  std::error_code ec;
  // A name ending in ".dat" is taken as a path, relative to the working directory, and is never
  // looked up in the library. An existing file comes back absolute and normalized.
  if (fs::path(log).extension() == ".dat") {
    if (fs::is_regular_file(log, ec)) {
      return fs::weakly_canonical(fs::absolute(log, ec), ec);
    }
    error = "no such log file: " + log;
    return {};
  }
  std::vector<fs::path> found;
  for (const fs::path& container : Containers()) {
    if (container.stem() == log) {
      found.push_back(container);
    }
  }
  // A stem found in two unit folders is refused rather than guessed. The message names the first
  // two matches in sorted order.
  if (found.size() == 1) {
    return found.front();
  }
  error = found.empty() ? "no log \"" + log + "\" in the log library " + root_.string()
                        : "log \"" + log + "\" is stored for several units: give its path (" +
                              found.front().string() + ", " + found[1].string() + ")";
  return {};
}

}  // namespace Halvo::Cli
