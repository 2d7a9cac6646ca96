// SPDX-License-Identifier: GPL-3.0-or-later
// Reads arbitrary bytes as the route file of "routes put". The reader must neither crash nor
// hang, and it either gives one route whose every point lies on the earth or says why not.
// The first byte chooses how the rest is read: as the whole file, inside a route, or as the
// two coordinates of a route point, so that the search spends its time on the route's points,
// names and numbers rather than on finding the <gpx><rte> frame.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cli/GpxRoute.h"

namespace {

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

std::string InRoute(std::string_view inside) {
  return "<?xml version=\"1.0\"?>\n<gpx xmlns=\"http://www.topografix.com/GPX/1/1\">\n<rte>" +
         std::string(inside) + "</rte>\n</gpx>\n";
}

std::string Document(const std::uint8_t* data, std::size_t size) {
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0:
      return std::string(rest);
    case 1:
      return InRoute(rest);
    default:
      return InRoute("<rtept lat=\"" + std::string(rest.substr(0, rest.size() / 2)) + "\" lon=\"" +
                     std::string(rest.substr(rest.size() / 2)) + "\"/>");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const Halvo::Cli::GpxParse parse = Halvo::Cli::ParseGpxRoute(Document(data, size));
  if (!parse.route) {
    Check(!parse.error.empty());
    return 0;
  }
  Check(!parse.route->points.empty());
  for (const Halvo::Cli::GpxRoutePoint& point : parse.route->points) {
    Check(point.latitude >= -90 && point.latitude <= 90);
    Check(point.longitude >= -180 && point.longitude <= 180);
  }
  return 0;
}
