// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/serial/PortNames.h"

// Why no unit may be found although one is plugged in: its serial port belongs to a group
// (usually "dialout") that the user is not a member of.
namespace Halvo::Communication {

struct DeniedPort {
  std::string path;
  std::string group;  // the group that owns the device node; its number when it has no name
};

// The device nodes of the serial ports that the unit is searched on: the present ports with a
// COM number, Bluetooth ports left out.
std::vector<std::string> PresentSerialPorts(const PortNames& names);

// The first of the paths that exists but that this user may not open for reading and writing.
std::optional<DeniedPort> FirstDeniedPort(const std::vector<std::string>& paths);

// The group that owns a device node, by name where it has one; "dialout", where such nodes
// usually belong, when the node cannot be looked at.
std::string OwningGroup(const std::string& path);

// What to tell a user who may not open `port` (a path, or a name with its path) owned by
// `group`: a clause, without capital or full stop, for the caller's sentence.
std::string PermissionHint(const std::string& port, const std::string& group);

}  // namespace Halvo::Communication
