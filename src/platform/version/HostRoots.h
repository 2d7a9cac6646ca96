// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace Halvo::Platform {

// The folders that the Linux stand-ins for the registry and the version resources read.
// Every path here and every absolute path found in the files they read is spelled as the
// running system spells it; `root` is put in front of each one before the disk is touched,
// so that a test can lay out a whole fake system in a temporary folder.
struct HostRoots {
  std::filesystem::path root{"/"};
  // The current user's home folder and XDG folders.
  std::filesystem::path home;
  std::filesystem::path configHome;               // $XDG_CONFIG_HOME
  std::vector<std::filesystem::path> configDirs;  // $XDG_CONFIG_DIRS
  std::filesystem::path dataHome;                 // $XDG_DATA_HOME
  std::vector<std::filesystem::path> dataDirs;    // $XDG_DATA_DIRS
  std::vector<std::string> desktops;              // $XDG_CURRENT_DESKTOP, lower case
  // Every entry of this folder is a user's home folder ("user profiles").
  std::filesystem::path homesFolder{"/home"};
  // The administrator's home folder, a user profile too.
  std::filesystem::path adminHome{"/root"};
  // The package database.
  std::filesystem::path dpkgFolder{"/var/lib/dpkg"};

  // The running user's folders from $HOME and the XDG variables, below "/".
  static HostRoots FromEnvironment();
  // The XDG defaults for a user whose home is `home`, all below `root`.
  static HostRoots Defaults(std::filesystem::path root, std::filesystem::path home);

  // Where a path lies on the disk; empty for a relative path, which is never looked up.
  std::filesystem::path OnDisk(const std::filesystem::path& path) const;
  // Follows symbolic links at the end of the path, below the root (at most 40).
  std::filesystem::path ResolveLinks(const std::filesystem::path& path) const;
  // Whether the path is a regular file, after following links.
  bool IsRegularFile(const std::filesystem::path& path) const;
};

}  // namespace Halvo::Platform
