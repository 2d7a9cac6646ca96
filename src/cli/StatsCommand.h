// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>

#include "cli/CommandLine.h"
#include "cli/Installation.h"
#include "cli/Outcome.h"

namespace Halvo::Cli {

// "stats": the figures of stored logs computed from their points, as a table or, with
// --json, one JSON array with an object per log. Works from the log library alone.
Outcome ShowStatistics(const Invocation& invocation, const Installation& installation,
                       std::FILE* out);

}  // namespace Halvo::Cli
