// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include "gui/trackview/WebMercator.h"

namespace Halvo::Outdoor::TrackView {

// A point on the map widget, in logical (device-independent) pixels from its top left corner.
struct ScreenPoint {
  double x = 0;
  double y = 0;
};

// The part of the world a map widget shows: its centre, its zoom level (whole levels only, so
// that tiles are drawn pixel for pixel) and its size. Pure arithmetic: the widget only draws
// what this says.
class MapViewport {
 public:
  MapViewport(double width, double height);

  void Resize(double width, double height);
  double Width() const { return width_; }
  double Height() const { return height_; }

  int Zoom() const { return zoom_; }
  void SetZoom(int zoom);
  WorldPoint Centre() const { return centre_; }
  void CentreOn(WorldPoint centre);

  ScreenPoint ToScreen(WorldPoint point) const;
  WorldPoint ToWorld(ScreenPoint point) const;

  // Moves the map's content by (dx, dy) screen pixels, as a drag does.
  void PanBy(double dx, double dy);
  // Zooms in (steps > 0) or out by whole levels, keeping the world point under `anchor` where
  // it is on the screen. False when the zoom level did not change (at a limit).
  bool ZoomAround(ScreenPoint anchor, int steps);
  // The deepest zoom level at which the box (north-west and south-east corners) fits inside
  // the widget less `margin` pixels on each side, centred on the box.
  void Fit(WorldPoint northWest, WorldPoint southEast, double margin);

  // The world box the widget shows (may reach beyond the unit square near its edges).
  WorldPoint NorthWest() const { return ToWorld({0, 0}); }
  WorldPoint SouthEast() const { return ToWorld({width_, height_}); }

  // Ground metres per logical pixel at the centre's latitude.
  double MetresPerPixel() const;

 private:
  double Scale() const;  // logical pixels per world unit

  double width_;
  double height_;
  int zoom_ = kMinZoom;
  WorldPoint centre_{0.5, 0.5};
};

// The bounding box of world points: {north-west, south-east}; the whole world when empty.
struct WorldBox {
  WorldPoint northWest{0, 0};
  WorldPoint southEast{1, 1};
};
WorldBox BoundsOf(const std::vector<WorldPoint>& points);

}  // namespace Halvo::Outdoor::TrackView
