#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/serial/PortNames.h"

// Why no unit may be found although one is plugged in: its serial port belongs to a group
// (usually "dialout") that the user is not a member of.
namespace Halvo::Outdoor {

struct DeniedPort {
  std::string path;
  std::string group;  // the group that owns the device node; its number when it has no name
};

// The device nodes of the serial ports that the unit is searched on: the present ports with a
// COM number, Bluetooth ports left out.
std::vector<std::string> PresentSerialPorts(const Communication::PortNames& names);

// The first of the paths that exists but that this user may not open for reading and writing.
std::optional<DeniedPort> FirstDeniedPort(const std::vector<std::string>& paths);

// What to tell the user about the port.
std::string PermissionHint(const DeniedPort& port);

// The hint for the ports present now; empty when every port may be opened.
std::string CurrentPermissionHint();

}  // namespace Halvo::Outdoor
