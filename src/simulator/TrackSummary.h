// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include "simulator/UnitContent.h"

namespace Halvo::Simulator {

// What the unit writes into a log's header when recording ends: duration in seconds,
// distance in metres, ascent and descent in metres, altitude range, average and maximum
// speed in 0.1 km/h. Items without a position of their own do not count.
LogSummary SummarizeTrack(const std::vector<LogItem>& items);

}  // namespace Halvo::Simulator
