// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <string>

#include "platform/UniqueFd.h"

namespace Halvo::Platform {

// A new pseudo-terminal: its master side, unlocked, and in `path` the other end for a serial
// program to open. Invalid, with errno saying why, when none could be had.
UniqueFd OpenPseudoTerminal(std::string& path);

}  // namespace Halvo::Platform
