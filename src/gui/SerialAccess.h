// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "platform/serial/SerialAccess.h"

namespace Halvo::Outdoor {

using Communication::DeniedPort;
using Communication::FirstDeniedPort;
using Communication::PresentSerialPorts;

// What the window tells the user about the port: the platform's hint as a sentence.
std::string PermissionHint(const DeniedPort& port);

// The hint for the ports present now; empty when every port may be opened.
std::string CurrentPermissionHint();

}  // namespace Halvo::Outdoor
