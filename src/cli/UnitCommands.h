// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>

#include "cli/CommandLine.h"
#include "cli/Installation.h"
#include "cli/Outcome.h"

namespace Halvo::Cli {

// "info": finds the unit, identifies it and lists its logs against the log library.
Outcome ShowUnitInfo(const Invocation& invocation, const Installation& installation,
                     std::FILE* out);

// "download": stores every log of the unit that the log library lacks, as the program does.
Outcome DownloadLogs(const Invocation& invocation, const Installation& installation,
                     std::FILE* out);

}  // namespace Halvo::Cli
