// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/earth/DesktopApps.h"
#include "platform/earth/KeyFile.h"
#include "platform/earth/Registry.h"
#include "platform/version/FileCache.h"
#include "platform/version/HostRoots.h"

namespace Halvo::Platform {

// The registry keys that the Google Earth detection reads, answered from the files that
// Google Earth and the desktop keep on Linux:
//  - current user "\Software\Google\Google Earth Plus" and "...\Google Earth Pro": the
//    [General] keys of $XDG_CONFIG_HOME/Google/GoogleEarthPlus.conf and GoogleEarthPro.conf,
//    Qt settings files that Google Earth writes; the key exists when the file does;
//  - the users root: one subkey per home folder (the entries of /home, and /root), in name
//    order; "\<name>\Software\Google\..." is that home's .config/Google/... file;
//  - current user "...\ShellNoRoam\MUICache": one value name per program file of the old
//    per-user and system-wide installs that exists;
//  - classes root "\.kml": the desktop-file id of the default application for KML files;
//    "\<id>\shell\open\command": that desktop file's Exec= line without field codes.
// Every other key does not exist. Not thread-safe (it keeps what it read).
class LinuxRegistry : public IRegistry {
 public:
  explicit LinuxRegistry(HostRoots roots);

  std::optional<RegistryKey> OpenKey(RegistryRoot root, std::string_view path) const override;

 private:
  using Parts = std::vector<std::string>;

  std::optional<RegistryKey> CurrentUserKey(const Parts& parts) const;
  std::optional<RegistryKey> UsersKey(const Parts& parts) const;
  std::optional<RegistryKey> ClassesKey(const Parts& parts) const;
  // A Google Earth key ("Software\Google\<edition>") of the user whose config folder is given.
  std::optional<RegistryKey> EarthKey(const std::filesystem::path& configHome,
                                      const Parts& parts) const;
  std::optional<RegistryKey> MuiCacheKey() const;
  // User profiles: name and home folder, in name order.
  std::map<std::string, std::filesystem::path> Profiles() const;

  HostRoots roots_;
  mutable FileCache<KeyFile> files_;
  mutable DesktopApps desktop_;
};

}  // namespace Halvo::Platform
