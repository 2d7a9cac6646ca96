// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "cli/LogLibrary.h"
#include "cli/Outcome.h"

namespace Halvo::Cli {

// The stored logs a command works on: the ones named (each must be downloaded), or without
// names the downloaded logs not exported yet, or with all every downloaded log; a damaged
// log file is among them, for the command to say so.
Outcome ChooseLogs(const std::vector<std::string>& names, const LogLibrary& library, bool all,
                   std::vector<std::filesystem::path>& chosen);

}  // namespace Halvo::Cli
