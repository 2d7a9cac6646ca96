// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulator/SyntheticLog.h"

#include <cmath>
#include <string>

#include "simulator/TrackSummary.h"
#include "simulator/UnitClock.h"

namespace Halvo::Simulator {

namespace {
constexpr int kIntervalSeconds = 5;
constexpr std::int32_t kZurichLatitude = 473769000;
constexpr std::int32_t kZurichLongitude = 85417000;
}  // namespace

StoredLog MakeSyntheticLog(unsigned slot, unsigned id, std::size_t points, std::uint16_t firstItem,
                           const UnitTime& start) {
  StoredLog log;
  log.slot = slot;
  log.id = id;
  log.name = "LOG " + std::to_string(id);
  log.start = start;
  log.firstItem = firstItem;
  // Reserving up front avoids reallocations for large logs.
  log.items.reserve(points);
  for (std::size_t i = 0; i < points; ++i) {
    // The angle advances 1/400 radian per item while the radius grows 0.05 per item, so the path
    // spirals outwards.
    const double turn = static_cast<double>(i) / 400.0;
    LogItem item;
    // Item i lies i * 5 seconds after start; item 2 is at start + 10 s.
    item.time = AddSeconds(start, static_cast<long long>(i) * kIntervalSeconds);
    // About 6 m per item on a slowly widening circle.
    const double radius = 3000.0 + static_cast<double>(i) * 0.05;
    item.latitude = kZurichLatitude + static_cast<std::int32_t>(radius * std::sin(turn) * 90);
    item.longitude = kZurichLongitude + static_cast<std::int32_t>(radius * std::cos(turn) * 133);
    // Altitude swings 60 either side of 420, three times as fast as the turn.
    item.altitude = static_cast<std::int16_t>(420 + 60 * std::sin(turn * 3));
    // value22 cycles through 40 to 46 and value24 through 110 to 132.
    item.value22 = static_cast<std::int16_t>(40 + static_cast<int>(i % 7));
    item.value24 = static_cast<std::uint16_t>(110 + static_cast<int>(i % 23));
    log.items.push_back(item);
  }
  // No memory points are added, so the summary's marker stays at its default.
  log.summary = SummarizeTrack(log.items);
  return log;
}

}  // namespace Halvo::Simulator
