// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/track/AltitudeGain.h"

#include <algorithm>
#include <cmath>

namespace Halvo::Outdoor::Track {
namespace {

// The points' times, or their positions one second apart when a point has none.
std::vector<double> TimesOf(const std::vector<TrackPoint>& points) {
  std::vector<double> times(points.size());
  const bool timed = std::all_of(points.begin(), points.end(),
                                 [](const TrackPoint& p) { return p.time.has_value(); });
  for (std::size_t i = 0; i < points.size(); ++i) {
    times[i] = timed ? *points[i].time : static_cast<double>(i);
  }
  return times;
}

std::vector<double> MovingMean(const std::vector<TrackPoint>& points, double reach) {
  const std::vector<double> times = TimesOf(points);
  std::vector<double> smoothed(points.size());
  std::size_t first = 0;
  std::size_t end = 0;  // one past the last point in the window
  double sum = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    while (end < points.size() && times[end] - times[i] <= reach) {
      sum += points[end++].altitude;
    }
    while (times[i] - times[first] > reach) {
      sum -= points[first++].altitude;
    }
    smoothed[i] = sum / static_cast<double>(end - first);
  }
  return smoothed;
}

}  // namespace

AltitudeGain::AltitudeGain(const std::vector<TrackPoint>& points)
    : smoothed_(MovingMean(points, kSmoothing)) {
  const Gain gain = CountWithHysteresis(smoothed_, kHysteresis);
  ascent_ = gain.ascent;
  descent_ = gain.descent;
}

AltitudeGain::Gain AltitudeGain::CountWithHysteresis(const std::vector<double>& altitudes,
                                                     double hysteresis) {
  Gain gain;
  if (altitudes.empty()) {
    return gain;
  }
  // Before the first leg is known, the lowest and highest altitude so far are both
  // candidates for its start.
  double low = altitudes.front();
  double high = altitudes.front();
  double turn = 0;     // altitude of the last turning point
  double extreme = 0;  // highest (climbing) or lowest (descending) since the turn
  int direction = 0;   // +1 climbing, -1 descending, 0 not yet known
  for (const double z : altitudes) {
    if (direction == 0) {
      low = std::min(low, z);
      high = std::max(high, z);
      if (z - low >= hysteresis) {
        direction = 1, turn = low, extreme = z;
      } else if (high - z >= hysteresis) {
        direction = -1, turn = high, extreme = z;
      }
    } else if (direction > 0) {
      if (z > extreme) {
        extreme = z;
      } else if (extreme - z >= hysteresis) {
        gain.ascent += extreme - turn;
        direction = -1, turn = extreme, extreme = z;
      }
    } else {
      if (z < extreme) {
        extreme = z;
      } else if (z - extreme >= hysteresis) {
        gain.descent += turn - extreme;
        direction = 1, turn = extreme, extreme = z;
      }
    }
  }
  if (direction > 0) {
    gain.ascent += extreme - turn;
  } else if (direction < 0) {
    gain.descent += turn - extreme;
  }
  return gain;
}

}  // namespace Halvo::Outdoor::Track
