// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/CommandLine.h"
#include "cli/Installation.h"
#include "cli/Outcome.h"

namespace Halvo::Cli {

// The settings file, checked before a command that uses it: a file that cannot serve (a
// folder, a named pipe, a link loop, a folder that is a file) or a forced port that is no COM
// number would otherwise end in "no unit found" after a search that could never succeed.
// Fails with the failure status and the one line that names the problem.
Outcome CheckSettings(const Invocation& invocation, const Installation& installation);

}  // namespace Halvo::Cli
