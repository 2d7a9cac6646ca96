// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace Halvo::Outdoor::TrackView {

// The scale bar: a round ground length (1, 2 or 5 × a power of ten metres) that fits in
// `maxPixels` at `metresPerPixel`, its length on the screen and its label ("500 m", "2 km").
struct ScaleBar {
  double metres = 0;
  double pixels = 0;
  std::string label;
};
ScaleBar ChooseScaleBar(double metresPerPixel, double maxPixels);

// Round steps for axis ticks and graticule lines: the smallest 1, 2 or 5 × a power of ten
// (for degrees also 0.25, 15, 30 and 45) that is at least `span` / `maxCount`.
double RoundStep(double span, int maxCount);
double DegreeStep(double span, int maxCount);

// The multiples of `step` from `from` to `to` (inclusive), at most a few hundred.
std::vector<double> StepsBetween(double from, double to, double step);

}  // namespace Halvo::Outdoor::TrackView
