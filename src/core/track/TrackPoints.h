// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "storage/OutdoorData.h"

namespace Halvo::Outdoor::Track {

// A sample that has a position of its own, as the figures of a track use it.
struct TrackPoint {
  std::size_t sample = 0;  // index of the sample in the log
  double latitude = 0;     // degrees
  double longitude = 0;    // degrees
  double altitude = 0;     // metres
  // Where the position lies on the WGS84 ellipsoid (at height 0), in earth-centred
  // earth-fixed metres: the distances between near points are taken here.
  double x = 0;
  double y = 0;
  double z = 0;
  // Seconds since 1970 UTC; none for a log without times or a point whose time the unit
  // recorded wrongly or out of order.
  std::optional<double> time;
};

// The samples with a position of their own, in order. Left out: samples the unit marked as
// repeating the previous point, positions that are no place on earth (not a number, out of
// range) and 0°/0°, which the unit writes for a point without a fix and which no track
// passes by chance. times is used only when it has one entry per sample; a time that goes
// back before an earlier point's is dropped (that point keeps its position).
std::vector<TrackPoint> PointsWithPosition(const std::vector<OutdoorSampleData>& samples,
                                           const std::vector<SampleTime>* times);

// True when the sample's position is a place on earth and not the no-fix 0°/0°.
bool HasPosition(const OutdoorSampleData& sample);

// Sets x, y and z from the latitude and longitude (GeographicLib's geocentric conversion).
void PlaceOnEllipsoid(TrackPoint& point);

// Length in metres of the geodesic between two points on the WGS84 ellipsoid. Up to
// kChordLimit apart it is the straight line between their places on the ellipsoid, shorter
// than the geodesic by about d³/(24 R²): a thousandth of a millimetre at 1 km, a millionth of
// the distance at 10 km. Farther apart it is GeographicLib's geodesic itself. A track's
// steps are short, so its length costs no more than a square root per point.
double GeodesicDistance(const TrackPoint& a, const TrackPoint& b);
constexpr double kChordLimit = 10'000;  // metres

// The straight line between the points' places; the tests of stops and speeds use it.
double LocalDistance(const TrackPoint& a, const TrackPoint& b);

}  // namespace Halvo::Outdoor::Track
