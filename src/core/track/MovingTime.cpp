// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/track/MovingTime.h"

namespace Halvo::Outdoor::Track {
namespace {

// The mean place of points. Runs span tens of metres, over which the mean of their places
// lies a few micrometres below the ellipsoid: as good as on it.
struct Mean {
  TrackPoint point;
  std::size_t count = 0;

  void Add(const TrackPoint& p) {
    const double n = static_cast<double>(++count);
    point.x += (p.x - point.x) / n;
    point.y += (p.y - point.y) / n;
    point.z += (p.z - point.z) / n;
  }
  const TrackPoint& Point() const { return point; }
};

}  // namespace

MovingTime::MovingTime(const std::vector<TrackPoint>& points) : stopOf_(points.size(), -1) {
  std::vector<std::size_t> timed;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (points[i].time) {
      timed.push_back(i);
    }
  }
  FindStops(points, timed);
  for (std::size_t k = 1; k < timed.size(); ++k) {
    const std::size_t from = timed[k - 1];
    const std::size_t to = timed[k];
    if (!Stopped(from, to)) {
      seconds_ += *points[to].time - *points[from].time;
    }
  }
}

bool MovingTime::Stopped(std::size_t from, std::size_t to) const {
  return stopOf_[from] >= 0 && stopOf_[from] == stopOf_[to];
}

void MovingTime::FindStops(const std::vector<TrackPoint>& points,
                           const std::vector<std::size_t>& timed) {
  std::vector<std::size_t> run;
  Mean mean;
  for (const std::size_t i : timed) {
    if (!run.empty() && LocalDistance(points[i], mean.Point()) > kStopRadius) {
      CloseRun(points, run);
      run.clear();
      mean = Mean{};
    }
    run.push_back(i);
    mean.Add(points[i]);
  }
  CloseRun(points, run);
}

void MovingTime::CloseRun(const std::vector<TrackPoint>& points,
                          const std::vector<std::size_t>& run) {
  if (run.size() < 2 || *points[run.back()].time - *points[run.front()].time < kMinimumStop) {
    return;
  }
  Mean mean;
  for (const std::size_t i : run) {
    mean.Add(points[i]);
  }
  const TrackPoint centre = mean.Point();
  std::size_t first = 0;
  std::size_t last = run.size() - 1;
  while (first < last && LocalDistance(points[run[first]], centre) > kTrimRadius) {
    ++first;
  }
  while (last > first && LocalDistance(points[run[last]], centre) > kTrimRadius) {
    --last;
  }
  if (first == last) {
    return;
  }
  // Stops are numbered by their first point, which no other stop shares.
  for (std::size_t k = first; k <= last; ++k) {
    stopOf_[run[k]] = static_cast<int>(run[first]);
  }
}

}  // namespace Halvo::Outdoor::Track
