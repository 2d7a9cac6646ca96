// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

#include "simulator/UnitContent.h"

namespace Halvo::Simulator {

// A log of `points` items for benchmarks and tests that need size rather than realism: a
// walk around Zurich, one item every 5 seconds from `start`, altitude and point values
// varying, summary computed. Its items start at `firstItem` in the unit's item store;
// the caller keeps the logs of one scenario from overlapping there (at most 65536 items
// in all).
StoredLog MakeSyntheticLog(unsigned slot, unsigned id, std::size_t points,
                           std::uint16_t firstItem = 0,
                           const UnitTime& start = UnitTime{2009, 6, 1, 6, 0, 0});

}  // namespace Halvo::Simulator
