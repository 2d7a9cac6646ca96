// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

#include "cli/Outcome.h"
#include "platform/serial/PortNames.h"

namespace Halvo::Cli {

// Whether a serial port can be opened now, and if not, why.
enum class PortState {
  kFree,
  kBusy,       // another program holds it
  kDenied,     // this user may not open it (not in the group that owns the node)
  kMissing,    // no such node
  kNotSerial,  // the node is no serial line
  kFailed,     // another error; see the errno
};

struct PortCheck {
  PortState state = PortState::kFree;
  int errnoValue = 0;
};

// Opens the port as the device library does, without keeping it.
PortCheck CheckPort(int number, const Communication::PortNames& names);

// One word for the port list.
const char* StateWord(PortState state);

// What to tell the user about a port that cannot be used ("" for a free one).
std::string PortProblem(const PortCheck& check, int number, const std::string& path);

// A port the user named on the command line.
struct ChosenPort {
  int number = 0;
  std::string path;
};

// "COMn" (any case) or a device path (links followed), resolved through the settings' port
// names and the fixed COM blocks; the port must be usable now. Fails with the usage status
// for a name that is neither, and with the no-unit status for a port that cannot be used.
Outcome ChoosePort(const std::string& text, const Communication::PortNames& names,
                   ChosenPort& chosen);

}  // namespace Halvo::Cli
