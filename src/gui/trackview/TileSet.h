// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include "gui/trackview/MapViewport.h"
#include "gui/trackview/WebMercator.h"

namespace Halvo::Outdoor::TrackView {

// The tile level drawn for a zoom level on a screen with that many device pixels per logical
// pixel: one level deeper on a high-density screen, so that a tile pixel is a device pixel.
int TileZoomFor(int zoom, double devicePixelRatio);

// The tiles that cover the view at a tile level, plus `ring` rings of tiles around them (the
// next ones a pan needs), clipped to the world; nearest to the view's centre first. Only
// these are ever asked of a tile server: no bulk downloads.
std::vector<TileIndex> TilesAround(const MapViewport& view, int tileZoom, int ring);

// Where a tile lies on the screen: its north-west corner and its size, in logical pixels.
struct TileRect {
  ScreenPoint corner;
  double size = 0;
};
TileRect PlaceTile(const MapViewport& view, TileIndex tile);

}  // namespace Halvo::Outdoor::TrackView
