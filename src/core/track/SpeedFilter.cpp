// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/track/SpeedFilter.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Halvo::Outdoor::Track {
namespace {

// Five slots for a reach of two points on each side, the widest window Filtered ever gathers;
// nearer the ends fewer slots are used.
constexpr std::size_t kMedianSize = 2 * SpeedFilter::kMedianReach + 1;

// The array comes by value, so nth_element reorders a copy and the caller's values stay as they
// are. The count is always odd (2 × reach + 1), so index count / 2 is the true median: of five
// values it is the third smallest, and of one value it is that value itself.
double MedianOf(std::array<double, kMedianSize> values, std::size_t count) {
  auto middle = values.begin() + static_cast<std::ptrdiff_t>(count / 2);
  std::nth_element(values.begin(), middle, values.begin() + static_cast<std::ptrdiff_t>(count));
  return *middle;
}

// A timed point's place and time.
struct Place {
  double x, y, z, time;
};

double Distance(const Place& a, const Place& b) {
  const double dx = a.x - b.x;
  const double dy = a.y - b.y;
  const double dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The timed points with their places median-filtered over their timed neighbours.
std::vector<Place> Filtered(const std::vector<Place>& timed) {
  std::vector<Place> filtered = timed;
  const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(timed.size());
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    const std::ptrdiff_t first = std::max<std::ptrdiff_t>(0, i - SpeedFilter::kMedianReach);
    const std::ptrdiff_t last = std::min<std::ptrdiff_t>(n - 1, i + SpeedFilter::kMedianReach);
    // The same number of points on both sides, so an end point keeps its own position.
    const std::ptrdiff_t reach = std::min(i - first, last - i);
    std::array<double, kMedianSize> xs{};
    std::array<double, kMedianSize> ys{};
    std::array<double, kMedianSize> zs{};
    std::size_t count = 0;
    for (std::ptrdiff_t k = i - reach; k <= i + reach; ++k, ++count) {
      const Place& p = timed[static_cast<std::size_t>(k)];
      xs[count] = p.x;
      ys[count] = p.y;
      zs[count] = p.z;
    }
    Place& f = filtered[static_cast<std::size_t>(i)];
    f.x = MedianOf(xs, count);
    f.y = MedianOf(ys, count);
    f.z = MedianOf(zs, count);
  }
  return filtered;
}

}  // namespace

// One empty speed per point given, so the indexes match the caller's points; points without a time
// keep theirs empty.
SpeedFilter::SpeedFilter(const std::vector<TrackPoint>& points) : speeds_(points.size()) {
  std::vector<Place> timed;
  std::vector<std::size_t> index;
  timed.reserve(points.size());
  index.reserve(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (const TrackPoint& p = points[i]; p.time) {
      timed.push_back({p.x, p.y, p.z, *p.time});
      index.push_back(i);
    }
  }
  const std::vector<Place> filtered = Filtered(timed);
  // later only moves forward, because the kept times do not decrease, so the pairing takes one
  // pass over the points.
  std::size_t later = 0;
  for (std::size_t k = 0; k < filtered.size(); ++k) {
    // later starts at least one past k, so a point is never paired with itself.
    later = std::max(later, k + 1);
    while (later < filtered.size() && filtered[later].time - filtered[k].time < kWindow) {
      ++later;
    }
    // If no point lies kWindow seconds after this one, none lies that far after any later one
    // either; the rest keep no speed.
    if (later == filtered.size()) {
      break;
    }
    // This is at least kWindow seconds, so the division below never divides by zero.
    const double seconds = filtered[later].time - filtered[k].time;
    const double speed = Distance(filtered[k], filtered[later]) / seconds;
    speeds_[index[k]] = speed;
    // value_or(speed) seeds the maximum with the first speed found.
    maximum_ = std::max(maximum_.value_or(speed), speed);
  }
}

}  // namespace Halvo::Outdoor::Track
