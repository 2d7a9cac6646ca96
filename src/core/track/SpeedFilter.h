// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <vector>

#include "core/track/TrackPoints.h"

namespace Halvo::Outdoor::Track {

// The speed at each point, as the unit moved, not as its fixes jumped. Two steps:
//
//  1. Each timed point's place is replaced by the median, coordinate by coordinate (earth-
//     centred x, y, z), of it and its two neighbours on each side (five timed points). One or two
//     fixes off the track in a row are gone after it; a track that turns keeps its shape
//     within a step.
//  2. The speed at a point is the straight distance from its filtered position to that of
//     the first later point at least kWindow seconds on, divided by their time apart. Over
//     twenty seconds the few metres of drift left weigh little against the way made; a
//     burst of speed shorter than that counts with its mean.
//
// The maximum speed of a track is the largest of these.
class SpeedFilter {
 public:
  static constexpr double kWindow = 20;   // seconds
  static constexpr int kMedianReach = 2;  // points on each side

  explicit SpeedFilter(const std::vector<TrackPoint>& points);

  // Metres per second at each point given; none for a point without a time or without a
  // later point kWindow seconds on.
  const std::vector<std::optional<double>>& Speeds() const { return speeds_; }
  // The largest speed in metres per second; none when no point has one.
  std::optional<double> Maximum() const { return maximum_; }

 private:
  std::vector<std::optional<double>> speeds_;
  std::optional<double> maximum_;
};

}  // namespace Halvo::Outdoor::Track
