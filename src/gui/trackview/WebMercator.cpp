// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/trackview/WebMercator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Halvo::Outdoor::TrackView {
namespace {

// Divided by 256 at zoom 0, this gives about 156 543.03 m per pixel on the equator.
constexpr double kEquatorMetres = 40075016.685578488;  // 2π × the WGS84 semi-major axis

double Radians(double degrees) {
  return degrees * std::numbers::pi / 180.0;
}

double Degrees(double radians) {
  return radians * 180.0 / std::numbers::pi;
}

}  // namespace

WorldPoint Project(GeoPoint position) {
  // The clamp keeps tan finite; positions nearer the poles land on the northern or southern edge.
  const double latitude = std::clamp(position.latitude, -kMaxLatitude, kMaxLatitude);
  // fmod keeps the sign of its first argument, so a negative result is moved up by 360. Example:
  // 190° gives 370 mod 360 = 10 (x ≈ 0.028), and −190° gives −10 + 360 = 350.
  double longitude = std::fmod(position.longitude + 180.0, 360.0);
  if (longitude < 0) {
    longitude += 360.0;
  }
  const double phi = Radians(latitude);
  return {longitude / 360.0,
          0.5 - std::log(std::tan(std::numbers::pi / 4 + phi / 2)) / (2 * std::numbers::pi)};
}

GeoPoint Unproject(WorldPoint point) {
  const double y = std::clamp(point.y, 0.0, 1.0);
  // Only y is clamped. y = 0 gives atan(sinh(π)), which is kMaxLatitude, and y = 1 gives its
  // negative.
  return {Degrees(std::atan(std::sinh(std::numbers::pi * (1 - 2 * y)))), point.x * 360.0 - 180.0};
}

std::int64_t TilesAcross(int zoom) {
  // The zoom is clamped before the shift, so the shift stays within 2^19.
  return std::int64_t{1} << std::clamp(zoom, kMinZoom, kMaxZoom);
}

double WorldPixels(int zoom) {
  return static_cast<double>(kTileSize) * static_cast<double>(TilesAcross(zoom));
}

TileIndex TileAt(GeoPoint position, int zoom) {
  zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
  const WorldPoint world = Project(position);
  const std::int64_t across = TilesAcross(zoom);
  const auto index = [across](double unit) {
    return static_cast<int>(std::clamp<std::int64_t>(
        static_cast<std::int64_t>(std::floor(unit * across)), 0, across - 1));
  };
  return {zoom, index(world.x), index(world.y)};
}

double MetresPerPixel(double latitude, int zoom) {
  const double phi = Radians(std::clamp(latitude, -kMaxLatitude, kMaxLatitude));
  // cos φ shrinks the ground length per pixel away from the equator; at 60° it halves.
  return kEquatorMetres * std::cos(phi) / WorldPixels(zoom);
}

}  // namespace Halvo::Outdoor::TrackView
