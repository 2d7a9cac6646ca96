// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include "core/track/TrackPoints.h"

namespace Halvo::Outdoor::Track {

// Ascent and descent of a track. The unit's altitude wanders by metres from fix to fix, and
// adding up every rise counts that wander as climbing (a flat walk of an hour "climbs" a
// hundred metres). Trailmill counts it in two steps:
//
//  1. Smoothing: each point's altitude is replaced by the mean altitude of the points within
//     kSmoothing seconds before and after it (points without times count as one second
//     apart). This takes out the fix-to-fix jitter, and leaves hills of a minute or more.
//  2. Hysteresis: a climb or a descent counts only once it has gone kHysteresis metres from
//     the last turning point; a smaller wave does not turn the direction. Each leg counts
//     whole, from turning point to turning point, including the last one.
//
// With the same hysteresis on the altitude as it truly was, the two counts agree within a
// few per cent on tracks with white jitter and with slow drifts of several metres.
class AltitudeGain {
 public:
  static constexpr double kSmoothing = 20;  // seconds on each side
  static constexpr double kHysteresis = 5;  // metres

  explicit AltitudeGain(const std::vector<TrackPoint>& points);

  double Ascent() const { return ascent_; }    // metres
  double Descent() const { return descent_; }  // metres, positive

  // The altitudes after smoothing, one per point given.
  const std::vector<double>& Smoothed() const { return smoothed_; }

  // Ascent and descent of a profile counted with the hysteresis above, without smoothing.
  struct Gain {
    double ascent = 0;
    double descent = 0;
  };
  static Gain CountWithHysteresis(const std::vector<double>& altitudes, double hysteresis);

 private:
  std::vector<double> smoothed_;
  double ascent_ = 0;
  double descent_ = 0;
};

}  // namespace Halvo::Outdoor::Track
