// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace Halvo::Outdoor::TrackView {

// What one pixel column of a profile holds: the lowest and highest value of every point that
// falls in it, and the first and last in track order (to join it to its neighbours).
struct ProfileColumn {
  bool empty = true;
  double min = 0;
  double max = 0;
  double first = 0;
  double last = 0;
};

// Reduces a profile (values `y` against `x`, one per track point) to `columns` pixel columns
// spanning x0 … x1: every point counts towards its column's minimum and maximum, so no peak
// or dip is lost, however many points share a column. Points whose y is not a number (no
// value there) or whose x lies outside x0 … x1 are left out. x and y must be of equal length.
std::vector<ProfileColumn> ReduceToColumns(std::span<const double> x, std::span<const double> y,
                                           double x0, double x1, int columns);

// The index of the point whose x is nearest to `at`, for x in ascending order (as distance and
// time are); none for an empty series.
std::size_t NearestByAxis(std::span<const double> x, double at);

// The lowest and highest finite value (0, 0 when there is none).
struct ValueRange {
  double min = 0;
  double max = 0;
};
ValueRange RangeOf(std::span<const double> values);

}  // namespace Halvo::Outdoor::TrackView
