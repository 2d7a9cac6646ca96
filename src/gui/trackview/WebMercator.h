// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// Web Mercator as the XYZ tile servers use it (the "slippy map" scheme).
//
// Notation: latitude φ and longitude λ in degrees (WGS84); a world point is the projection of a
// position onto the unit square, x from 0 at 180° W to 1 at 180° E, y from 0 at the northern
// edge (about 85.05° N) to 1 at the southern one. At zoom z the world is 256 × 2^z pixels wide
// and 2^z tiles of 256 pixels each way; tile (x, y) covers world pixels [256x, 256x + 256).
namespace Halvo::Outdoor::TrackView {

inline constexpr int kTileSize = 256;  // pixels of a tile, each way
inline constexpr int kMinZoom = 0;
inline constexpr int kMaxZoom = 19;  // the deepest level the standard tile servers offer
// The latitude where the square map ends: atan(sinh(π)) in degrees.
inline constexpr double kMaxLatitude = 85.0511287798066;

struct WorldPoint {
  double x = 0;  // 0 … 1, west to east
  double y = 0;  // 0 … 1, north to south
};

struct GeoPoint {
  double latitude = 0;   // degrees, north positive
  double longitude = 0;  // degrees, east positive
};

struct TileIndex {
  int zoom = 0;
  int x = 0;  // 0 … 2^zoom − 1, west to east
  int y = 0;  // 0 … 2^zoom − 1, north to south

  friend bool operator==(const TileIndex&, const TileIndex&) = default;
  friend auto operator<=>(const TileIndex&, const TileIndex&) = default;
};

// A position on the unit square; latitudes beyond ±kMaxLatitude land on the edge and
// longitudes are taken modulo 360°.
WorldPoint Project(GeoPoint position);
GeoPoint Unproject(WorldPoint point);

// Tiles across the world at a zoom level (2^zoom).
std::int64_t TilesAcross(int zoom);
// World pixels across at a zoom level (256 × 2^zoom).
double WorldPixels(int zoom);

// The tile that holds a position at a zoom level (zoom clamped to kMinZoom … kMaxZoom).
TileIndex TileAt(GeoPoint position, int zoom);

// Ground metres covered by one world pixel at a latitude and zoom level (on the equator at
// zoom 0: the WGS84 equator's length / 256).
double MetresPerPixel(double latitude, int zoom);

}  // namespace Halvo::Outdoor::TrackView
