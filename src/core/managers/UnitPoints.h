// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "device/r7.h"
#include "storage/OutdoorData.h"
#include "storage/TimeType.h"

namespace Halvo::Outdoor {

// A log's points as GetTrackPoints hands them over, made into what a log keeps.
//
// The unit records each point's time in UTC; the library adds the unit's UTC offset to the
// hour, in whole hours (UtcOffsetQuarters / 4, towards zero), without carrying into the day,
// so an hour may lie outside 0..23. Taking exactly that off again gives the time the unit
// recorded. A point the unit marked as having no position of its own arrives as a copy of
// the previous record, time included; such a copy is marked as a repeat.
struct UnitPoints {
  std::vector<OutdoorSampleData> samples;
  std::vector<SampleTime> times;  // one per sample; empty when the offset was not known
  int offsetQuarters = 0;         // the unit's UTC offset the times were read with

  // count points of the array; utcOffsetQuarters as GetSettings read it.
  static UnitPoints Convert(const r7_track_point* points, std::size_t count,
                            std::optional<int> utcOffsetQuarters);
};

// One track point as a stored sample.
OutdoorSampleData ToSample(const r7_track_point& point);

// The UTC time of a point whose hour holds the library's whole-hour offset; none when the
// fields, with the offset taken off, are no valid time.
std::optional<std::int64_t> PointUtcSeconds(const r7_track_point& point, int utcOffsetQuarters);

// The log's start in UTC. The header's start time carries no offset from the library, but
// the unit may write it in its local time: whichever of UTC, local time (the full offset)
// and the library's whole-hour offset puts it nearest to the first point's time is taken.
// The zero time when no point has a time.
SwToolkit::time_type StartTimeUtc(const SwToolkit::time_type& headerStart,
                                  const std::vector<SampleTime>& times, int utcOffsetQuarters);

}  // namespace Halvo::Outdoor
