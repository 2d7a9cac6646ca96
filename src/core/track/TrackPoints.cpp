// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/track/TrackPoints.h"

#include <GeographicLib/Geocentric.hpp>
#include <GeographicLib/Geodesic.hpp>
#include <cmath>

namespace Halvo::Outdoor::Track {
bool HasPosition(const OutdoorSampleData& sample) {
  // Rejects NaN and infinite values, latitudes over 90 and longitudes over 180 in size, and
  // exactly 0, 0, which counts as no fix.
  return std::isfinite(sample.latitude) && std::isfinite(sample.longitude) &&
         std::fabs(sample.latitude) <= 90 && std::fabs(sample.longitude) <= 180 &&
         !(sample.latitude == 0 && sample.longitude == 0);
}

std::vector<TrackPoint> PointsWithPosition(const std::vector<OutdoorSampleData>& samples,
                                           const std::vector<SampleTime>* times) {
  // Times are used only when there is exactly one per sample; otherwise every point is left
  // without a time.
  const bool timed = times != nullptr && times->size() == samples.size();
  std::vector<TrackPoint> points;
  points.reserve(samples.size());
  std::optional<double> lastTime;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const OutdoorSampleData& sample = samples[i];
    // Samples without a position and repeated records are left out, but point.sample keeps the
    // original index.
    if (!HasPosition(sample) || (timed && (*times)[i].IsRepeat())) {
      continue;
    }
    TrackPoint point;
    point.sample = i;
    point.latitude = sample.latitude;
    point.longitude = sample.longitude;
    point.altitude = sample.altitude;
    PlaceOnEllipsoid(point);
    if (timed && (*times)[i].HasTime()) {
      const double time = static_cast<double>((*times)[i].utcSeconds);
      // A time is kept only if it is not earlier than the last one kept, so the kept times never
      // decrease. For example, 100, 90, 105 become 100, none, 105, and the middle point keeps its
      // position.
      if (!lastTime || time >= *lastTime) {
        point.time = time;
        lastTime = time;
      }
    }
    points.push_back(point);
  }
  return points;
}

void PlaceOnEllipsoid(TrackPoint& point) {
  // Height is 0, so the point lies on the ellipsoid surface and distances between points ignore
  // altitude.
  GeographicLib::Geocentric::WGS84().Forward(point.latitude, point.longitude, 0, point.x, point.y,
                                             point.z);
}

double LocalDistance(const TrackPoint& a, const TrackPoint& b) {
  const double dx = a.x - b.x;
  const double dy = a.y - b.y;
  const double dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double GeodesicDistance(const TrackPoint& a, const TrackPoint& b) {
  // The straight chord between the earth-centred points.
  const double chord = LocalDistance(a, b);
  // Up to kChordLimit the chord is taken as the distance; beyond it, the WGS84 geodesic is
  // computed from latitude and longitude.
  if (chord <= kChordLimit) {
    return chord;
  }
  double distance = 0;
  GeographicLib::Geodesic::WGS84().Inverse(a.latitude, a.longitude, b.latitude, b.longitude,
                                           distance);
  return distance;
}

}  // namespace Halvo::Outdoor::Track
