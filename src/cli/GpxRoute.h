// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Halvo::Cli {

struct GpxRoutePoint {
  std::string name;  // empty when the point has none
  double latitude = 0;
  double longitude = 0;
};

// The one route of a GPX file: the <rtept> points of its <rte> with their names.
struct GpxRoute {
  std::string name;  // empty when the route has none
  std::vector<GpxRoutePoint> points;
};

struct GpxParse {
  std::optional<GpxRoute> route;
  std::string error;  // what is wrong, when there is no route
  int line = 0;       // where, when it is one line
};

// Reads the route strictly: the root element is <gpx>; it holds exactly one <rte>, which holds
// at least one <rtept> with lat and lon attributes (decimal degrees, -90..90 and -180..180).
// The <name> of the route and of each point are taken; every other element is passed over.
GpxParse ParseGpxRoute(std::string_view document);

// The same from a file ("-" for standard input); the error begins with the file's name and
// the line ("route.gpx:12: ...").
GpxParse ReadGpxRoute(const std::filesystem::path& file);

// The largest file taken for a route.
inline constexpr std::size_t kMaximumGpxBytes = 16u << 20;

}  // namespace Halvo::Cli
