// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

#include "platform/earth/Registry.h"

// Header only, like Registry.h: what the Google Earth detection and launch need from the
// platform, so that the detection is written once.
namespace Halvo::Platform {

// How the platform spells Google Earth's program files.
struct GEConventions {
  // The program file in an edition's install folder ("googleearth.exe" on Windows).
  std::string programFile;
  // Put between an install folder and the program file.
  std::string separator;
  // Any of these ends the folder part of a command line ("\\:" on Windows).
  std::string folderEnds;
  // Where each edition installs itself by default.
  std::string defaultEarthPath;
  std::string defaultProPath;
};

// The registry, the program files and how to start them.
class IEarthHost {
 public:
  virtual ~IEarthHost() = default;
  virtual const IRegistry& Registry() const = 0;
  virtual const GEConventions& Conventions() const = 0;
  // Whether the program file exists; paths are spelled as the registry spells them.
  virtual bool FileExists(const std::string& path) const = 0;
  // The version resource of a program file as "major.minor.release"; nothing without one.
  virtual std::optional<std::string> VersionText(const std::string& path) const = 0;
  // Starts the program with the one argument (no shell, nothing quoted) and does not wait
  // for it; false when it could not be started.
  virtual bool RunProgram(const std::string& path, const std::string& argument) = 0;
};

// The desktop's handler for files and web addresses ("open with the default verb").
class IDefaultHandler {
 public:
  virtual ~IDefaultHandler() = default;
  // Hands a file path or an address to the desktop and does not wait; false when the handler
  // could not be started.
  virtual bool Open(const std::string& pathOrAddress) = 0;
};

}  // namespace Halvo::Platform
