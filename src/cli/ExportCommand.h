// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>

#include "cli/CommandLine.h"
#include "cli/Installation.h"
#include "cli/Outcome.h"

namespace Halvo::Cli {

// "export": writes the KML files of stored logs with the program's Google Earth export and
// marks the logs exported, optionally copies the files to a folder and opens them.
Outcome ExportLogs(const Invocation& invocation, const Installation& installation, std::FILE* out);

}  // namespace Halvo::Cli
