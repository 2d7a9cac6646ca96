// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <vector>

#include "core/track/TrackPoints.h"

namespace Halvo::Outdoor::Track {

// Which stretches of a track are stops. A unit standing still does not report one place: its
// fixes wander a few metres around it, and adding up those steps would turn a rest into
// walking. A stop is therefore found by where the points are, not by their step lengths:
//
//  1. The timed points are cut into runs: a run goes on while each next point lies within
//     kStopRadius of the mean position of the run so far.
//  2. A run that lasts kMinimumStop or longer is a stop. Arriving and leaving, the last and
//     first points of the walk may still fall inside the run; its ends are trimmed while the
//     end point lies farther than kTrimRadius from the mean of the whole run.
//
// Shorter halts (a traffic light) count as moving. A gap in the recording counts as a stop
// when the points on both sides lie together as above, otherwise as moving.
class MovingTime {
 public:
  static constexpr double kStopRadius = 15;   // metres
  static constexpr double kTrimRadius = 10;   // metres
  static constexpr double kMinimumStop = 60;  // seconds

  // points: the track's points in order (only those with a time take part).
  explicit MovingTime(const std::vector<TrackPoint>& points);

  // True when the step from timed point `from` to the next timed point `to` lies within a
  // stop. Indexes are into the points given.
  bool Stopped(std::size_t from, std::size_t to) const;

  // Seconds of the steps between consecutive timed points that are not within a stop.
  double Seconds() const { return seconds_; }

 private:
  void FindStops(const std::vector<TrackPoint>& points, const std::vector<std::size_t>& timed);
  void CloseRun(const std::vector<TrackPoint>& points, const std::vector<std::size_t>& run);

  std::vector<int> stopOf_;  // per point: number of its stop, or -1
  double seconds_ = 0;
};

}  // namespace Halvo::Outdoor::Track
