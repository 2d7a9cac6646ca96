// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "storage/OutdoorData.h"

namespace Halvo::Outdoor::Track {

// The figures of one track, computed from its points. The unit's own figures (DURATION,
// DISTANCE, ...) stay in the log as the unit gave them; these are Trailmill's. A figure
// that needs times is none for a log without them.
struct TrackFigures {
  std::size_t points = 0;  // samples with a position of their own
  // Sum of the geodesics on the WGS84 ellipsoid between consecutive points, in metres.
  double distanceM = 0;
  std::optional<double> durationS;    // first to last timed point, seconds
  std::optional<double> movingTimeS;  // seconds not within a stop (see MovingTime)
  // The filtered speed (see SpeedFilter) averaged over the moving time. Not the distance
  // over the moving time: the jitter of the fixes lengthens the sum of their steps.
  std::optional<double> avgMovingSpeedKmh;
  std::optional<double> maxSpeedKmh;  // largest filtered speed (see SpeedFilter)
  std::optional<double> ascentM;      // smoothed, with hysteresis (see AltitudeGain)
  std::optional<double> descentM;
  std::optional<double> minAltitudeM;  // lowest and highest smoothed altitude, metres
  std::optional<double> maxAltitudeM;
};

// One point of a track with what the track view, the profile and the CSV export show.
struct ProfilePoint {
  std::size_t sample = 0;                  // index of the sample in the log
  double latitude = 0;                     // degrees
  double longitude = 0;                    // degrees
  double altitude = 0;                     // metres, as the unit recorded it
  double smoothedAltitude = 0;             // metres, as the ascent counts it
  std::optional<std::int64_t> utcSeconds;  // since 1970 UTC
  double distanceM = 0;                    // along the track from its first point
  std::optional<double> speedKmh;          // filtered speed; none without times
  bool moving = true;                      // false within a stop
};

// The statistics of a log: give its samples and, when it has them, one SampleTime per
// sample (a vector of another length counts as no times). Samples without a position of
// their own (repeats, no fix) are left out of everything. Plain arithmetic: no files, any
// thread. A 65 535-point log takes a few milliseconds.
class TrackStatistics {
 public:
  explicit TrackStatistics(const std::vector<OutdoorSampleData>& samples,
                           const std::vector<SampleTime>* times = nullptr);

  const TrackFigures& Figures() const { return figures_; }
  // The points with a position, in order.
  const std::vector<ProfilePoint>& Profile() const { return profile_; }
  bool HasTimes() const { return hasTimes_; }

 private:
  TrackFigures figures_;
  std::vector<ProfilePoint> profile_;
  bool hasTimes_ = false;
};

}  // namespace Halvo::Outdoor::Track
