// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <vector>

#include "gui/trackview/WebMercator.h"

namespace Halvo::Outdoor::TrackView {

// A track as the view draws it: one entry per sample of the log, in track order, every
// vector of the same length (times and speeds empty when the log has no times).
struct TrackSeries {
  std::vector<WorldPoint> world;  // the position on the unit square (see WebMercator.h)
  std::vector<double> altitude;   // metres
  std::vector<double> distance;   // metres from the start along the track
  std::vector<double> seconds;    // seconds from the first sample
  std::vector<double> speed;      // km/h, not a number where it is not known

  std::size_t Size() const { return world.size(); }
  bool HasTimes() const { return !seconds.empty() && seconds.size() == world.size(); }
};

}  // namespace Halvo::Outdoor::TrackView
