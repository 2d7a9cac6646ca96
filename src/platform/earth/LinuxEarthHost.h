// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include "platform/earth/EarthHost.h"
#include "platform/earth/LinuxRegistry.h"
#include "platform/version/HostRoots.h"
#include "platform/version/VersionInfo.h"

namespace Halvo::Platform {

// Google Earth as installed on Linux: the registry stand-in of LinuxRegistry, the program
// files "googleearth" (the launcher script that both editions keep in their install folder)
// at /opt/google/earth/free and /opt/google/earth/pro, their versions from the package
// database, and the program started directly. Every path goes through the roots, so a test
// can point the whole host at a fake tree. Only programs of the user or of root are started
// (StartableBy). Used from one thread (the window thread).
class LinuxEarthHost : public IEarthHost {
 public:
  explicit LinuxEarthHost(HostRoots roots = HostRoots::FromEnvironment());

  const IRegistry& Registry() const override { return registry_; }
  const GEConventions& Conventions() const override { return conventions_; }
  bool FileExists(const std::string& path) const override;
  std::optional<std::string> VersionText(const std::string& path) const override;
  bool RunProgram(const std::string& path, const std::string& argument) override;

  const HostRoots& Roots() const { return roots_; }

 private:
  HostRoots roots_;
  GEConventions conventions_;
  LinuxRegistry registry_;
  mutable VersionReader versions_;
};

// Whether a program file may be started on behalf of the user: it belongs to the user or to
// root and nobody else may change it. The detection also finds programs through other users'
// settings files, and the program that opens an export must not be one that another user put
// there.
bool StartableBy(const std::filesystem::path& program, uid_t user);

}  // namespace Halvo::Platform
