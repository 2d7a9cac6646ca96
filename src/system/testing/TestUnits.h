// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "simulator/Scenario.h"

namespace Halvo::Testing {

// Both units: serial 05180099, three logs started on 1, 2 and 3 June 2010 in slots 1 to 3.

// The close-moment tests' unit, named for its first log of 3000 points: about ten seconds to
// download at 115200 baud, long enough to close the program in the middle of it.
const Simulator::Scenario& LongLogUnit();
// The same unit as r7sim reads it from a file.
const std::string& LongLogUnitText();

// The line-fault tests' unit, named for its first log, whose items come in five batches: a
// fault can hit a batch that is neither the first nor the last.
const Simulator::Scenario& FiveBatchUnit();

}  // namespace Halvo::Testing
