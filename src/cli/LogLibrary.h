// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace Halvo::Cli {

// The stored logs of every unit: the ".dat" container files in the DEVICE<serial> folders of
// the log library, read from the disk as they are (no unit needed).
class LogLibrary {
 public:
  explicit LogLibrary(std::filesystem::path root);

  // Every container file, by unit folder and name.
  std::vector<std::filesystem::path> Containers() const;

  // The container file a user means: the path of a ".dat" file, or a log's name (its file
  // name without ".dat", as "info" shows it) in one of the unit folders. On failure the path
  // is empty and error says why (no such log, or the name is in several unit folders).
  std::filesystem::path Find(const std::string& log, std::string& error) const;

  const std::filesystem::path& Root() const { return root_; }

 private:
  std::filesystem::path root_;
};

}  // namespace Halvo::Cli
