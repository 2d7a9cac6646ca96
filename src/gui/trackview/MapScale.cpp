// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/trackview/MapScale.h"

#include <array>
#include <cmath>

namespace Halvo::Outdoor::TrackView {
namespace {

// StepsBetween returns nothing rather than more values than this.
constexpr std::size_t kMaxSteps = 400;

}  // namespace

// Picks the largest of 5, 2 or 1 times a power of ten that fits in metresPerPixel × maxPixels. For
// 3.2 m/px and 150 px, the limit is 480 m, so 200 m wins, drawn 62.5 px long. Zero or NaN input
// gives an empty bar.
ScaleBar ChooseScaleBar(double metresPerPixel, double maxPixels) {
  if (!(metresPerPixel > 0) || !(maxPixels > 0)) {
    return {};
  }
  const double most = metresPerPixel * maxPixels;
  double decade = std::pow(10.0, std::floor(std::log10(most)));
  double metres = decade;
  for (const double factor : {5.0, 2.0, 1.0}) {
    if (factor * decade <= most) {
      metres = factor * decade;
      break;
    }
  }
  const long long whole = std::llround(metres);
  std::string label = metres >= 1000 ? std::to_string(whole / 1000) + " km"
                      : metres >= 1  ? std::to_string(whole) + " m"
                                     : "< 1 m";
  return {metres, metres / metresPerPixel, std::move(label)};
}

// Gives the smallest of 1, 2, 5 or 10 times a power of ten that is at least span/maxCount. For
// span 37 and 5 steps, the least step is 7.4, giving 10. Invalid input gives 1.
double RoundStep(double span, int maxCount) {
  if (!(span > 0) || maxCount < 1) {
    return 1;
  }
  const double least = span / maxCount;
  const double decade = std::pow(10.0, std::floor(std::log10(least)));
  for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
    if (factor * decade >= least) {
      return factor * decade;
    }
  }
  return 10 * decade;
}

double DegreeStep(double span, int maxCount) {
  const double step = RoundStep(span, maxCount);
  // Above a degree the usual grid is of 1, 2, 5, 10, 15, 30 and 45 degrees.
  if (step <= 10) {
    return step;
  }
  // For span 200 over 6 steps, RoundStep gives 50, so 45 is used; for 300 over 4, the least step
  // is 75, so 90.
  for (const double d : {15.0, 30.0, 45.0}) {
    if (d >= span / maxCount) {
      return d;
    }
  }
  return 90;
}

std::vector<double> StepsBetween(double from, double to, double step) {
  std::vector<double> steps;
  if (!(step > 0) || !(to >= from) || (to - from) / step > kMaxSteps) {
    return steps;
  }
  // The 1e-9·step tolerance keeps an end value that is an exact multiple from being lost to
  // rounding. For example, 0.15 to 0.62 by 0.1 gives 0.2 through 0.6.
  for (double n = std::ceil(from / step); n * step <= to + step * 1e-9; n += 1) {
    steps.push_back(n * step);
  }
  return steps;
}

}  // namespace Halvo::Outdoor::TrackView
