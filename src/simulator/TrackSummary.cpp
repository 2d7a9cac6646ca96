// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulator/TrackSummary.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "simulator/UnitClock.h"

namespace Halvo::Simulator {

namespace {

constexpr double kEarthRadiusMetres = 6371000.0;

double Radians(std::int32_t units) {
  // Converts position steps to degrees, then degrees to radians.
  return units * kDegreesPerStep * std::numbers::pi / 180.0;
}

double DistanceMetres(const LogItem& a, const LogItem& b) {
  const double lat1 = Radians(a.latitude);
  const double lat2 = Radians(b.latitude);
  const double dLat = lat2 - lat1;
  const double dLon = Radians(b.longitude) - Radians(a.longitude);
  const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                   std::cos(lat1) * std::cos(lat2) * std::sin(dLon / 2) * std::sin(dLon / 2);
  // Haversine distance; the min keeps asin's argument at most 1 when rounding pushes h just above
  // 1.
  return 2 * kEarthRadiusMetres * std::asin(std::min(1.0, std::sqrt(h)));
}

template <typename T>
T Clamped(double value) {
  const double low = static_cast<double>(std::numeric_limits<T>::min());
  const double high = static_cast<double>(std::numeric_limits<T>::max());
  // Rounds, then saturates at the type's limits instead of wrapping: -3.6 as uint16_t gives 0.
  return static_cast<T>(std::clamp(std::round(value), low, high));
}

// Speed in 0.1 km/h from metres and seconds.
double TenthsKmh(double metres, long long seconds) {
  // Metres per second times 3.6 is km/h and times 10 more gives tenths, hence 36: 10 m in 1 s
  // gives 360. Zero or negative seconds give 0.
  return seconds > 0 ? metres / static_cast<double>(seconds) * 36.0 : 0.0;
}

}  // namespace

LogSummary SummarizeTrack(const std::vector<LogItem>& items) {
  LogSummary summary;
  std::vector<const LogItem*> fixes;
  // Only items with a position count for distance, altitude and speed.
  for (const LogItem& item : items) {
    if (item.HasPosition()) {
      fixes.push_back(&item);
    }
  }
  if (fixes.empty()) {
    // Without any fix the summary stays at its defaults, duration included.
    return summary;
  }
  double distance = 0;
  double ascent = 0;
  double descent = 0;
  double maxSpeed = 0;
  std::int16_t highest = fixes.front()->altitude;
  std::int16_t lowest = fixes.front()->altitude;
  for (std::size_t i = 1; i < fixes.size(); ++i) {
    const LogItem& a = *fixes[i - 1];
    const LogItem& b = *fixes[i];
    const double step = DistanceMetres(a, b);
    distance += step;
    // Climbs add to ascent and drops to descent: altitudes 100, 110, 105 give ascent 10 and
    // descent 5.
    const int climb = b.altitude - a.altitude;
    (climb > 0 ? ascent : descent) += std::abs(climb);
    maxSpeed = std::max(maxSpeed, TenthsKmh(step, SecondsBetween(a.time, b.time)));
    highest = std::max(highest, b.altitude);
    lowest = std::min(lowest, b.altitude);
  }
  // Duration spans the first and last items, positioned or not, and is never negative.
  const long long duration = std::max(0LL, SecondsBetween(items.front().time, items.back().time));
  summary.duration = static_cast<std::uint32_t>(duration);
  summary.distance = Clamped<std::uint32_t>(distance);
  summary.ascent = Clamped<std::uint16_t>(ascent);
  summary.descent = Clamped<std::uint16_t>(descent);
  summary.maxAltitude = highest;
  summary.minAltitude = lowest;
  // Average speed is the total distance between fixes over that duration.
  summary.avgSpeed = Clamped<std::int16_t>(TenthsKmh(distance, duration));
  summary.maxSpeed = Clamped<std::uint16_t>(maxSpeed);
  return summary;
}

}  // namespace Halvo::Simulator
