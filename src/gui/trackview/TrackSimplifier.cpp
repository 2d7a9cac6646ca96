// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/trackview/TrackSimplifier.h"

#include <algorithm>

namespace Halvo::Outdoor::TrackView {

// Only the pointer is kept. Levels are cached and never recomputed, so the points must outlive
// this object and stay unchanged.
TrackSimplifier::TrackSimplifier(const std::vector<WorldPoint>* points) : points_(points) {}

const std::vector<std::uint32_t>& TrackSimplifier::Indices(int zoom) {
  zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
  // levels_ has kMaxZoom + 1 slots, and the clamp keeps the index inside it.
  std::optional<std::vector<std::uint32_t>>& level = levels_[static_cast<std::size_t>(zoom)];
  if (level) {
    return *level;
  }
  const std::vector<WorldPoint>& points = *points_;
  // The pixel tolerance converted to world units. Example: at zoom 10, 0.75 / 262 144 ≈ 2.86e-6.
  const double tolerance = kTolerancePixels / WorldPixels(zoom);
  // Squared distances are compared, so no square root is taken.
  const double limit = tolerance * tolerance;
  std::vector<std::uint32_t> kept;
  for (std::uint32_t i = 0; i < points.size(); ++i) {
    if (!kept.empty()) {
      const WorldPoint& last = points[kept.back()];
      const double dx = points[i].x - last.x;
      const double dy = points[i].y - last.y;
      // The first point is kept because kept is still empty; the `i + 1 < size` test forces the
      // last point in, however close it is.
      if (dx * dx + dy * dy < limit && i + 1 < points.size()) {
        continue;
      }
    }
    kept.push_back(i);
  }
  kept.shrink_to_fit();
  // The returned reference points into the cache slot and stays valid, since the array's slots
  // never move.
  level = std::move(kept);
  return *level;
}

std::optional<std::uint32_t> NearestOnScreen(const MapViewport& view,
                                             const std::vector<WorldPoint>& points,
                                             const std::vector<std::uint32_t>& candidates,
                                             ScreenPoint at, double radius) {
  std::optional<std::uint32_t> nearest;
  // best starts at radius², so only points within the radius can win; with <=, a later candidate
  // at an equal distance replaces an earlier one.
  double best = radius * radius;
  for (const std::uint32_t index : candidates) {
    // Indices beyond the points are skipped rather than read.
    if (index >= points.size()) {
      continue;
    }
    const ScreenPoint p = view.ToScreen(points[index]);
    const double dx = p.x - at.x;
    const double dy = p.y - at.y;
    const double squared = dx * dx + dy * dy;
    if (squared <= best) {
      best = squared;
      nearest = index;
    }
  }
  return nearest;
}

}  // namespace Halvo::Outdoor::TrackView
