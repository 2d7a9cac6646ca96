// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/version/FileCache.h"
#include "platform/version/HostRoots.h"

namespace Halvo::Platform {

// Which Debian package owns a file and which version of it is installed, from the package
// database (info/*.list and status). What it found is kept until the database changes.
class DpkgDatabase {
 public:
  explicit DpkgDatabase(HostRoots roots);

  // The installed version of the package that owns the file, as dpkg writes it
  // ("1:7.3.6.10201-r0"); nothing when no installed package owns it.
  std::optional<std::string> OwnerVersion(const std::filesystem::path& file);

 private:
  struct Package {
    std::string name;
    std::string architecture;  // empty when the list file does not name one
  };
  // Installed packages by name: (architecture, version) pairs.
  using StatusIndex = std::multimap<std::string, std::pair<std::string, std::string>>;

  std::optional<Package> Owner(const std::string& file);
  std::optional<Package> SearchLists(const std::string& file) const;
  static std::optional<StatusIndex> LoadStatus(const std::filesystem::path& path);

  HostRoots roots_;
  FileCache<StatusIndex> status_;
  // Owners found so far (nothing: no owner), valid while the info folder is unchanged.
  std::optional<FileStamp> infoStamp_;
  std::map<std::string, std::optional<Package>> owners_;
};

// "[epoch:]upstream[-revision]" reduced to the upstream version.
std::string UpstreamVersion(const std::string& debianVersion);

}  // namespace Halvo::Platform
