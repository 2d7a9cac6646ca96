// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>

#include "cli/CommandLine.h"
#include "cli/Installation.h"
#include "cli/Outcome.h"

namespace Halvo::Cli {

// "routes list|show N|put FILE|delete N": the device library's route functions.
Outcome RunRoutes(const Invocation& invocation, const Installation& installation, std::FILE* out);

}  // namespace Halvo::Cli
