// SPDX-License-Identifier: LGPL-3.0-or-later
#include "platform/version/HostRoots.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <system_error>

namespace Halvo::Platform {
namespace fs = std::filesystem;

namespace {

std::string Environment(const char* name) {
  // An unset variable and an empty one both give "".
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// An XDG variable that holds one folder; relative values are ignored, as the XDG rules say.
fs::path FolderVariable(const char* name, const fs::path& fallback) {
  const fs::path value = Environment(name);
  // An empty path is not absolute, so an unset variable also falls back.
  return value.is_absolute() ? value : fallback;
}

// Empty parts are dropped: "a::b:" gives {"a", "b"}; the loop runs until start passes the end, so
// the part after the last separator is also seen.
std::vector<std::string> SplitList(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(separator, start), text.size());
    if (end > start) {
      parts.push_back(text.substr(start, end - start));
    }
    start = end + 1;
  }
  return parts;
}

std::vector<fs::path> FolderListVariable(const char* name, const std::vector<fs::path>& fallback) {
  std::vector<fs::path> folders;
  for (const std::string& part : SplitList(Environment(name), ':')) {
    if (fs::path(part).is_absolute()) {
      folders.emplace_back(part);
    }
  }
  // When no entry is absolute, the variable counts as unset and the fallback is used.
  return folders.empty() ? fallback : folders;
}

fs::path HomeFolder() {
  const fs::path home = Environment("HOME");
  if (home.is_absolute()) {
    return home;
  }
  // Used when HOME is unset or relative; without a password entry the home is "/".
  const passwd* entry = ::getpwuid(::getuid());
  return entry && entry->pw_dir ? fs::path(entry->pw_dir) : fs::path("/");
}

}  // namespace

HostRoots HostRoots::Defaults(fs::path root, fs::path home) {
  HostRoots roots;
  roots.root = std::move(root);
  roots.configHome = home / ".config";
  roots.configDirs = {"/etc/xdg"};
  roots.dataHome = home / ".local/share";
  roots.dataDirs = {"/usr/local/share", "/usr/share"};
  roots.home = std::move(home);
  return roots;
}

HostRoots HostRoots::FromEnvironment() {
  // Defaults come first, built from the home folder, and each XDG variable replaces its default
  // only when it holds an absolute value.
  HostRoots roots = Defaults("/", HomeFolder());
  roots.configHome = FolderVariable("XDG_CONFIG_HOME", roots.configHome);
  roots.configDirs = FolderListVariable("XDG_CONFIG_DIRS", roots.configDirs);
  roots.dataHome = FolderVariable("XDG_DATA_HOME", roots.dataHome);
  roots.dataDirs = FolderListVariable("XDG_DATA_DIRS", roots.dataDirs);
  for (std::string desktop : SplitList(Environment("XDG_CURRENT_DESKTOP"), ':')) {
    // Lowercased so that "GNOME" and "gnome" compare equal; going through unsigned char keeps
    // tolower away from negative values.
    std::ranges::transform(desktop, desktop.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    roots.desktops.push_back(std::move(desktop));
  }
  return roots;
}

// Maps a host path into the tree under root: with root "/tmp/r", "/var/lib/dpkg/../dpkg/status"
// becomes "/tmp/r/var/lib/dpkg/status"; a relative path gives an empty path, which FileStamp::Of
// treats as missing.
fs::path HostRoots::OnDisk(const fs::path& path) const {
  if (!path.is_absolute()) {
    return {};
  }
  return root / path.lexically_normal().relative_path();
}

// Follows links one step at a time in host terms, so an absolute target is mapped through OnDisk
// again instead of being followed on the running system, and a relative target is taken from the
// link's folder; after 40 steps, as in a loop, the last path reached is returned.
fs::path HostRoots::ResolveLinks(const fs::path& path) const {
  constexpr int kMaxLinks = 40;
  fs::path current = path.lexically_normal();
  for (int i = 0; i < kMaxLinks; ++i) {
    std::error_code error;
    const fs::path disk = OnDisk(current);
    if (disk.empty() || !fs::is_symlink(fs::symlink_status(disk, error))) {
      return current;
    }
    const fs::path target = fs::read_symlink(disk, error);
    if (error) {
      return current;
    }
    current = (target.is_absolute() ? target : current.parent_path() / target).lexically_normal();
  }
  return current;
}

bool HostRoots::IsRegularFile(const fs::path& path) const {
  // The path is resolved in host terms before the check, so a link whose absolute target lies
  // under root is judged by that target.
  const fs::path disk = OnDisk(ResolveLinks(path));
  std::error_code error;
  return !disk.empty() && fs::is_regular_file(disk, error);
}

}  // namespace Halvo::Platform
