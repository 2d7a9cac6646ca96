// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "gui/trackview/MapViewport.h"
#include "gui/trackview/WebMercator.h"

namespace Halvo::Outdoor::TrackView {

// The track's points worth drawing at each zoom level. A point is kept when it lies at least
// the tolerance (in screen pixels) from the last point kept, so every point left out lies
// within the tolerance of the drawn line: the line looks the same, but a 65 535-point track
// needs only a few thousand segments when it fills the window. Each level is worked out once,
// when first asked for (one pass over the points).
class TrackSimplifier {
 public:
  static constexpr double kTolerancePixels = 0.75;

  explicit TrackSimplifier(const std::vector<WorldPoint>* points);

  // Indices of the points to draw at a zoom level, in track order; always the first and the
  // last point.
  const std::vector<std::uint32_t>& Indices(int zoom);

 private:
  const std::vector<WorldPoint>* points_;
  std::array<std::optional<std::vector<std::uint32_t>>, kMaxZoom + 1> levels_;
};

// The track point nearest to a screen point among `candidates` (indices into `points`), when
// one lies within `radius` pixels.
std::optional<std::uint32_t> NearestOnScreen(const MapViewport& view,
                                             const std::vector<WorldPoint>& points,
                                             const std::vector<std::uint32_t>& candidates,
                                             ScreenPoint at, double radius);

}  // namespace Halvo::Outdoor::TrackView
