// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/trackview/TileSet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Halvo::Outdoor::TrackView {

int TileZoomFor(int zoom, double devicePixelRatio) {
  // Ratios up to 1.25 keep the level, and 1.5 or 2.0 go one level deeper; the clamp keeps kMaxZoom
  // at kMaxZoom.
  return std::clamp(zoom + (devicePixelRatio > 1.25 ? 1 : 0), kMinZoom, kMaxZoom);
}

std::vector<TileIndex> TilesAround(const MapViewport& view, int tileZoom, int ring) {
  const std::int64_t across = TilesAcross(tileZoom);
  const WorldPoint nw = view.NorthWest();
  const WorldPoint se = view.SouthEast();
  // The floor gives the tile holding the view's west or north edge; it is widened by `ring` and
  // clipped at 0.
  const auto first = [&](double unit) {
    return std::max<std::int64_t>(static_cast<std::int64_t>(std::floor(unit * across)) - ring, 0);
  };
  // A view edge exactly on a tile border does not show the tile beyond it.
  const auto last = [&](double unit) {
    // Example: a south-east edge at exactly 502 tile units gives ceil(502) − 1 = 501, so tile 502
    // is left out; the result is widened by `ring` and clipped at across − 1.
    return std::min<std::int64_t>(static_cast<std::int64_t>(std::ceil(unit * across)) - 1 + ring,
                                  across - 1);
  };
  std::vector<TileIndex> tiles;
  const std::int64_t x0 = first(nw.x), x1 = last(se.x), y0 = first(nw.y), y1 = last(se.y);
  // Empty when the view lies wholly outside the world.
  if (x0 > x1 || y0 > y1) {
    return tiles;
  }
  tiles.reserve(static_cast<std::size_t>((x1 - x0 + 1) * (y1 - y0 + 1)));
  // Tiles are filled row by row, west to east, before sorting.
  for (std::int64_t y = y0; y <= y1; ++y) {
    for (std::int64_t x = x0; x <= x1; ++x) {
      tiles.push_back({tileZoom, static_cast<int>(x), static_cast<int>(y)});
    }
  }
  const WorldPoint centre = view.Centre();
  const auto distance = [&](const TileIndex& t) {
    // The squared distance from the tile's centre to the view's centre, in world units; the square
    // root is not needed for ordering.
    const double dx = (t.x + 0.5) / static_cast<double>(across) - centre.x;
    const double dy = (t.y + 0.5) / static_cast<double>(across) - centre.y;
    return dx * dx + dy * dy;
  };
  // stable_sort keeps the row order among tiles at equal distances, so the order is repeatable.
  std::stable_sort(tiles.begin(), tiles.end(), [&](const TileIndex& a, const TileIndex& b) {
    return distance(a) < distance(b);
  });
  return tiles;
}

TileRect PlaceTile(const MapViewport& view, TileIndex tile) {
  const double across = static_cast<double>(TilesAcross(tile.zoom));
  const ScreenPoint corner = view.ToScreen({tile.x / across, tile.y / across});
  const ScreenPoint far = view.ToScreen({(tile.x + 1) / across, (tile.y + 1) / across});
  // Size is the screen distance between opposite corners. Example: a zoom-2 tile is 0.25 world
  // units, which is 128 pixels in a zoom-1 view of 512 world pixels.
  return {corner, far.x - corner.x};
}

}  // namespace Halvo::Outdoor::TrackView
