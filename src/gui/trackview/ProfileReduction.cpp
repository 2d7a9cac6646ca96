// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/trackview/ProfileReduction.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Halvo::Outdoor::TrackView {

std::vector<ProfileColumn> ReduceToColumns(std::span<const double> x, std::span<const double> y,
                                           double x0, double x1, int columns) {
  // A negative column count yields an empty result.
  std::vector<ProfileColumn> reduced(static_cast<std::size_t>(std::max(columns, 0)));
  // Only the common prefix of x and y is read when their lengths differ.
  const std::size_t count = std::min(x.size(), y.size());
  // The negated comparison also catches NaN bounds; then every column stays empty.
  if (reduced.empty() || !(x1 > x0)) {
    return reduced;
  }
  const double perColumn = static_cast<double>(columns) / (x1 - x0);
  for (std::size_t i = 0; i < count; ++i) {
    const double value = y[i];
    if (!std::isfinite(value) || !(x[i] >= x0 && x[i] <= x1)) {
      continue;
    }
    const auto column =
        std::min(static_cast<std::size_t>((x[i] - x0) * perColumn), reduced.size() - 1);
    ProfileColumn& c = reduced[column];
    if (c.empty) {
      // The first point of a column sets all four values; first is never touched again, because
      // the points are visited in index order.
      c = {false, value, value, value, value};
      continue;
    }
    c.min = std::min(c.min, value);
    c.max = std::max(c.max, value);
    c.last = value;
  }
  return reduced;
}

std::size_t NearestByAxis(std::span<const double> x, double at) {
  if (x.empty()) {
    return 0;
  }
  // Needs x in ascending order; `after` is the first x not below `at`.
  const auto after = std::lower_bound(x.begin(), x.end(), at);
  if (after == x.begin()) {
    return 0;
  }
  if (after == x.end()) {
    return x.size() - 1;
  }
  const auto before = after - 1;
  const auto index = static_cast<std::size_t>(after - x.begin());
  // A tie goes to the earlier point. Example: for x {0, 10, 20, 20, 40} and at = 15, 15 − 10 ≤ 20
  // − 15 gives index 1. For at = 29, the neighbours are 20 (index 3) and 40, so index 3 is
  // returned.
  return (at - *before <= *after - at) ? index - 1 : index;
}

ValueRange RangeOf(std::span<const double> values) {
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  for (const double v : values) {
    if (std::isfinite(v)) {
      low = std::min(low, v);
      high = std::max(high, v);
    }
  }
  // With no finite value, low stays +∞ and high −∞, so {0, 0} is returned.
  return low <= high ? ValueRange{low, high} : ValueRange{};
}

}  // namespace Halvo::Outdoor::TrackView
