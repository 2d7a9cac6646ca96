// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/trackview/MapViewport.h"

#include <algorithm>
#include <cmath>

namespace Halvo::Outdoor::TrackView {

// The view starts at zoom kMinZoom centred on (0.5, 0.5), the middle of the unit square; the sizes
// are stored as given.
MapViewport::MapViewport(double width, double height) : width_(width), height_(height) {}

void MapViewport::Resize(double width, double height) {
  // A width or height below one pixel, such as zero, is raised to 1.
  width_ = std::max(width, 1.0);
  height_ = std::max(height, 1.0);
}

void MapViewport::SetZoom(int zoom) {
  // Zoom levels outside kMinZoom … kMaxZoom are pulled back to the nearest limit; ZoomAround
  // relies on this to detect a limit.
  zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
}

void MapViewport::CentreOn(WorldPoint centre) {
  // The centre stays on the map, so that a drag never loses the world out of sight.
  centre_ = {std::clamp(centre.x, 0.0, 1.0), std::clamp(centre.y, 0.0, 1.0)};
}

double MapViewport::Scale() const {
  return WorldPixels(zoom_);
}

ScreenPoint MapViewport::ToScreen(WorldPoint point) const {
  const double scale = Scale();
  // Example: at zoom 0 the scale is 256, so with the centre at (0.5, 0.5) in an 800 × 600 widget
  // the world point (0.75, 0.5) lands at (0.25 × 256 + 400, 300) = (464, 300).
  return {(point.x - centre_.x) * scale + width_ / 2, (point.y - centre_.y) * scale + height_ / 2};
}

WorldPoint MapViewport::ToWorld(ScreenPoint point) const {
  const double scale = Scale();
  // The exact inverse of ToScreen, with the same centre and scale.
  return {centre_.x + (point.x - width_ / 2) / scale, centre_.y + (point.y - height_ / 2) / scale};
}

void MapViewport::PanBy(double dx, double dy) {
  const double scale = Scale();
  // Content dragged right by dx means the centre moves west by dx / scale world units; CentreOn
  // then clamps it to the map.
  CentreOn({centre_.x - dx / scale, centre_.y - dy / scale});
}

bool MapViewport::ZoomAround(ScreenPoint anchor, int steps) {
  const int before = zoom_;
  // The world point is taken with the old scale, before the zoom changes.
  const WorldPoint held = ToWorld(anchor);
  SetZoom(zoom_ + steps);
  if (zoom_ == before) {
    return false;
  }
  const double scale = Scale();
  // Solves ToScreen(held) == anchor for the centre at the new scale; the clamp in CentreOn can
  // shift the result near the world's edge.
  CentreOn({held.x - (anchor.x - width_ / 2) / scale, held.y - (anchor.y - height_ / 2) / scale});
  return true;
}

void MapViewport::Fit(WorldPoint northWest, WorldPoint southEast, double margin) {
  CentreOn({(northWest.x + southEast.x) / 2, (northWest.y + southEast.y) / 2});
  const double spanX = std::max(southEast.x - northWest.x, 0.0);
  const double spanY = std::max(southEast.y - northWest.y, 0.0);
  const double roomX = std::max(width_ - 2 * margin, 1.0);
  const double roomY = std::max(height_ - 2 * margin, 1.0);
  // Searches from the deepest level down and stops at the first level where both spans fit.
  // Example: spanX 0.001 with 760 pixels of room needs 1048.6 pixels at zoom 12 but 524.3 at zoom
  // 11, so zoom 11 is chosen. A box of zero size fits at kMaxZoom.
  int zoom = kMaxZoom;
  while (zoom > kMinZoom &&
         (spanX * WorldPixels(zoom) > roomX || spanY * WorldPixels(zoom) > roomY)) {
    --zoom;
  }
  SetZoom(zoom);
}

double MapViewport::MetresPerPixel() const {
  // The qualified name calls the free function of WebMercator.h, not this member.
  return TrackView::MetresPerPixel(Unproject(centre_).latitude, zoom_);
}

WorldBox BoundsOf(const std::vector<WorldPoint>& points) {
  if (points.empty()) {
    // The default WorldBox is the whole unit square.
    return {};
  }
  // Both corners start at the first point, so the min and max folds need no infinities.
  WorldBox box{points.front(), points.front()};
  for (const WorldPoint& p : points) {
    box.northWest = {std::min(box.northWest.x, p.x), std::min(box.northWest.y, p.y)};
    box.southEast = {std::max(box.southEast.x, p.x), std::max(box.southEast.y, p.y)};
  }
  return box;
}

}  // namespace Halvo::Outdoor::TrackView
