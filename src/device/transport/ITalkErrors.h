// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <string>

// The unit answers a failed iTalk command with the status 0x80 0xNN; the code 0x80NN names
// the reason. The text reads "An iTalk error has occured: (0x8029) Log not found".
std::string ITalkErrorText(int code);

// The reason alone ("Log not found"); codes outside the table read "Unknown is busy".
const char* ITalkErrorReason(int code);
