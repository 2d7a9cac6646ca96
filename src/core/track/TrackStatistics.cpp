// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/track/TrackStatistics.h"

#include <algorithm>

#include "core/track/AltitudeGain.h"
#include "core/track/MovingTime.h"
#include "core/track/SpeedFilter.h"
#include "core/track/TrackPoints.h"

namespace Halvo::Outdoor::Track {
namespace {

constexpr double kKmhPerMetrePerSecond = 3.6;

// Returns the time from the first timed point to the last. One test covers both ends, because a
// last timed point exists exactly when a first one does. With a single timed point both ends are
// that point, so the result is 0.
std::optional<double> FirstToLast(const std::vector<TrackPoint>& points) {
  const auto first = std::find_if(points.begin(), points.end(),
                                  [](const TrackPoint& p) { return p.time.has_value(); });
  const auto last = std::find_if(points.rbegin(), points.rend(),
                                 [](const TrackPoint& p) { return p.time.has_value(); });
  if (first == points.end()) {
    return std::nullopt;
  }
  return *last->time - *first->time;
}

}  // namespace

TrackStatistics::TrackStatistics(const std::vector<OutdoorSampleData>& samples,
                                 const std::vector<SampleTime>* times) {
  // A vector of any other length than the samples, an empty one or a null pointer all count as no
  // times. PointsWithPosition then gets null, and every point's time stays none.
  hasTimes_ = times != nullptr && !times->empty() && times->size() == samples.size();
  const std::vector<TrackPoint> points = PointsWithPosition(samples, hasTimes_ ? times : nullptr);
  figures_.points = points.size();
  // With no points the figures keep their defaults: 0 points, 0 m, every optional none, and an
  // empty profile.
  if (points.empty()) {
    return;
  }
  const MovingTime moving(points);
  const SpeedFilter speeds(points);
  const AltitudeGain gain(points);

  profile_.reserve(points.size());
  double movingMetres = 0;  // at the filtered speed of each moving step
  std::optional<double> lastSpeed;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const TrackPoint& p = points[i];
    ProfilePoint row;
    row.sample = p.sample;
    row.latitude = p.latitude;
    row.longitude = p.longitude;
    row.altitude = p.altitude;
    row.smoothedAltitude = gain.Smoothed()[i];
    // Carries the last known filtered speed forward over points whose own speed is none, so a
    // moving step still adds metres below.
    lastSpeed = speeds.Speeds()[i] ? speeds.Speeds()[i] : lastSpeed;
    if (i > 0) {
      figures_.distanceM += GeodesicDistance(points[i - 1], p);
      row.moving = !moving.Stopped(i - 1, i);
      // Adds the filtered speed times the step's seconds, and only when both ends are timed. For
      // example, 1.3 m/s over a 1 s step adds 1.3 m.
      if (row.moving && p.time && points[i - 1].time && lastSpeed) {
        movingMetres += *lastSpeed * (*p.time - *points[i - 1].time);
      }
    }
    row.distanceM = figures_.distanceM;
    if (p.time) {
      // The cast truncates toward zero, so fractions of a second are lost.
      row.utcSeconds = static_cast<std::int64_t>(*p.time);
    }
    if (speeds.Speeds()[i]) {
      row.speedKmh = *speeds.Speeds()[i] * kKmhPerMetrePerSecond;
    }
    profile_.push_back(row);
  }

  figures_.ascentM = gain.Ascent();
  figures_.descentM = gain.Descent();
  // Smoothed has an entry per point (it is indexed by i above), and points is not empty here, so
  // both iterators can be dereferenced.
  const auto [low, high] = std::minmax_element(gain.Smoothed().begin(), gain.Smoothed().end());
  figures_.minAltitudeM = *low;
  figures_.maxAltitudeM = *high;

  figures_.durationS = FirstToLast(points);
  // Without any timed point, the figures from places (distance, ascent, altitudes) are kept and
  // every time figure stays none.
  if (!figures_.durationS) {
    return;
  }
  figures_.movingTimeS = moving.Seconds();
  if (moving.Seconds() > 0) {
    // The guard keeps the average none when the whole track is a stop. For example, 4680 m over
    // 3600 moving seconds is 1.3 m/s, or 4.68 km/h.
    figures_.avgMovingSpeedKmh = movingMetres / moving.Seconds() * kKmhPerMetrePerSecond;
  }
  if (speeds.Maximum()) {
    figures_.maxSpeedKmh = *speeds.Maximum() * kKmhPerMetrePerSecond;
  }
}

}  // namespace Halvo::Outdoor::Track
