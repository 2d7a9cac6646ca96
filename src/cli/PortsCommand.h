// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>

#include "cli/Outcome.h"
#include "platform/serial/PortNames.h"

namespace Halvo::Cli {

// "ports": the serial ports under their COM numbers, with their state, kind, node and name,
// and what to do about a port this user may not open.
Outcome ListPorts(const Communication::PortNames& names, std::FILE* out);

}  // namespace Halvo::Cli
