// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/managers/UnitPoints.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "core/managers/DeviceLibrary.h"
#include "storage/UtcTime.h"

namespace Halvo::Outdoor {
namespace {

int LibraryHours(int utcOffsetQuarters) {
  return utcOffsetQuarters / 4;  // as the library applies it: towards zero
}

bool SameRecord(const r7_track_point& a, const r7_track_point& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

OutdoorSampleData ToSample(const r7_track_point& point) {
  OutdoorSampleData sample{};
  sample.constant1 = OutdoorSampleData::kConstant1;
  sample.constant2 = OutdoorSampleData::kConstant2;
  sample.latitude = point.Latitude * kDegreesPerStep;
  sample.longitude = point.Longitude * kDegreesPerStep;
  sample.pointValue1 = static_cast<double>(point.ItemWord24);
  sample.pointValue2 = point.ItemShort22;
  sample.altitude = point.ItemShort18;
  return sample;
}

std::optional<std::int64_t> PointUtcSeconds(const r7_track_point& point, int utcOffsetQuarters) {
  return Storage::UtcSecondsOf(point.Year, point.Month, point.Day,
                               point.Hour - LibraryHours(utcOffsetQuarters), point.Minute,
                               point.Second);
}

UnitPoints UnitPoints::Convert(const r7_track_point* points, std::size_t count,
                               std::optional<int> utcOffsetQuarters) {
  UnitPoints result;
  result.offsetQuarters = utcOffsetQuarters.value_or(0);
  result.samples.reserve(count);
  if (utcOffsetQuarters) {
    result.times.reserve(count);
  }
  for (std::size_t i = 0; i < count; ++i) {
    result.samples.push_back(ToSample(points[i]));
    if (!utcOffsetQuarters) {
      continue;
    }
    SampleTime time;
    if (const auto seconds = PointUtcSeconds(points[i], *utcOffsetQuarters)) {
      time.utcSeconds = *seconds;
    } else {
      time.flags |= SampleTime::kNoTime;
    }
    // The library copies the whole previous record for a point without a position of its
    // own; a point the unit really recorded differs at least in its time.
    if (i > 0 && SameRecord(points[i], points[i - 1])) {
      time.flags |= SampleTime::kRepeat;
    }
    result.times.push_back(time);
  }
  return result;
}

SwToolkit::time_type StartTimeUtc(const SwToolkit::time_type& headerStart,
                                  const std::vector<SampleTime>& times, int utcOffsetQuarters) {
  const auto header = Storage::UtcSecondsOf(headerStart);
  const SampleTime* first = nullptr;
  for (const SampleTime& time : times) {
    if (time.HasTime()) {
      first = &time;
      break;
    }
  }
  if (!header || first == nullptr) {
    return {};
  }
  // Offsets of the header from UTC to try, the plain UTC first so that it wins a tie.
  const std::array<std::int64_t, 3> offsets{0, std::int64_t{utcOffsetQuarters} * 900,
                                            std::int64_t{LibraryHours(utcOffsetQuarters)} * 3600};
  std::int64_t best = 0;
  for (const std::int64_t offset : offsets) {
    if (std::llabs(*header - offset - first->utcSeconds) <
        std::llabs(*header - best - first->utcSeconds)) {
      best = offset;
    }
  }
  return Storage::UtcTimeOf(*header - best);
}

}  // namespace Halvo::Outdoor
