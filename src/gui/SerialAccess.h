#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/SettingsFile.h"

// Why no unit may be found although one is plugged in: its serial port belongs to a group
// (usually "dialout") that the user is not a member of.
namespace Halvo::Outdoor {

struct DeniedPort {
  std::string path;
  std::string group;  // the group that owns the device node; its number when it has no name
};

// The serial ports present now: what the system lists plus the device paths of the
// "Port Names" section of the settings file.
std::vector<std::string> PresentSerialPorts(const Platform::SettingsFile& settings);

// The first of the paths that exists but that this user may not open for reading and writing.
std::optional<DeniedPort> FirstDeniedPort(const std::vector<std::string>& paths);

// What to tell the user about the port.
std::string PermissionHint(const DeniedPort& port);

// The hint for the ports present now; empty when every port may be opened.
std::string CurrentPermissionHint();

}  // namespace Halvo::Outdoor
