#include "cli/RoutesCommand.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cli/GpxRoute.h"
#include "cli/TextFit.h"
#include "cli/UnitLink.h"
#include "device/r7.h"

namespace Halvo::Cli {
namespace {

// More than any unit could hold: a count beyond it is a broken answer, not a route.
constexpr int kMaximumReportedWaypoints = 10000;

// 1e-7 degree as an exact decimal text, so that what was written reads back digit for digit.
std::string Degrees(std::int32_t value) {
  const long long magnitude = std::llabs(static_cast<long long>(value));
  char text[32];
  std::snprintf(text, sizeof text, "%s%lld.%07lld", value < 0 ? "-" : "", magnitude / 10000000,
                magnitude % 10000000);
  return text;
}

template <std::size_t N>
void CopyName(char (&field)[N], std::string_view text) {
  const std::string_view fit = Utf8Prefix(text, N - 1);
  std::memcpy(field, fit.data(), fit.size());
  field[fit.size()] = '\0';
}

Outcome UnitFailed(const std::string& what) {
  return Outcome::Fail(ExitStatus::kFailed, "the unit did not " + what);
}

// The route numbers the unit has; a failure when route is not one of them.
Outcome CheckRouteNumber(Outdoor::DeviceLibrary& library, int route) {
  const int count = library.GetRouteCount();
  if (count < 0) {
    return UnitFailed("give its list of routes");
  }
  if (route > count) {
    return Outcome::Fail(ExitStatus::kFailed, "no route " + std::to_string(route) +
                                                  ": the unit holds " + std::to_string(count) +
                                                  (count == 1 ? " route" : " routes"));
  }
  return Outcome::Ok();
}

Outcome ListRoutes(Outdoor::DeviceLibrary& library, std::FILE* out) {
  const int count = library.GetRouteCount();
  if (count < 0) {
    return UnitFailed("give its list of routes");
  }
  if (count == 0) {
    std::fprintf(out, "The unit holds no routes.\n");
    return Outcome::Ok();
  }
  std::fprintf(out, "%-6s %-6s %s\n", "ROUTE", "POINTS", "NAME");
  for (int route = 1; route <= count; ++route) {
    r7_route_header header{};
    if (library.GetRouteHeader(route, &header) != 0) {
      return UnitFailed("give route " + std::to_string(route));
    }
    std::fprintf(out, "%-6d %-6d %s\n", route, header.WaypointCount,
                 Printable(header.Name, sizeof header.Name).c_str());
  }
  return Outcome::Ok();
}

Outcome ShowRoute(Outdoor::DeviceLibrary& library, int route, std::FILE* out) {
  r7_route_header header{};
  if (Outcome outcome = CheckRouteNumber(library, route); !outcome.Succeeded()) {
    return outcome;
  }
  if (library.GetRouteHeader(route, &header) != 0) {
    return UnitFailed("give route " + std::to_string(route));
  }
  if (header.WaypointCount < 0 || header.WaypointCount > kMaximumReportedWaypoints) {
    return Outcome::Fail(ExitStatus::kFailed, "the unit reports " +
                                                  std::to_string(header.WaypointCount) +
                                                  " waypoints for route " + std::to_string(route));
  }
  std::vector<r7_route_point> points(static_cast<std::size_t>(header.WaypointCount) + 1);
  if (library.GetRoutePoints(route, points.data()) != 0) {
    return UnitFailed("give the waypoints of route " + std::to_string(route));
  }
  std::fprintf(out, "Route %d: %s, %d waypoint%s\n", route,
               Printable(header.Name, sizeof header.Name).c_str(), header.WaypointCount,
               header.WaypointCount == 1 ? "" : "s");
  std::fprintf(out, "%-6s %-12s %-13s %s\n", "POINT", "LATITUDE", "LONGITUDE", "NAME");
  for (int i = 0; i < header.WaypointCount; ++i) {
    const r7_route_point& point = points[static_cast<std::size_t>(i)];
    std::fprintf(out, "%-6d %-12s %-13s %s\n", i + 1, Degrees(point.Latitude).c_str(),
                 Degrees(point.Longitude).c_str(),
                 Printable(point.Name, sizeof point.Name).c_str());
  }
  return Outcome::Ok();
}

// Points without a name are named by their place in the route.
Outcome PutRoute(Outdoor::DeviceLibrary& library, const GpxRoute& route, std::FILE* out,
                 bool quiet) {
  r7_route_header header{};
  CopyName(header.Name, route.name);
  header.WaypointCount = static_cast<std::int32_t>(route.points.size());
  std::vector<r7_route_point> points(route.points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    const GpxRoutePoint& from = route.points[i];
    CopyName(points[i].Name, from.name.empty() ? "WP" + std::to_string(i + 1) : from.name);
    points[i].Latitude = static_cast<std::int32_t>(std::llround(from.latitude * 1e7));
    points[i].Longitude = static_cast<std::int32_t>(std::llround(from.longitude * 1e7));
  }
  if (library.PutRoute(header, points.data()) != 0) {
    return UnitFailed("take the route \"" + route.name + "\"");
  }
  if (!quiet) {
    std::fprintf(out, "Route \"%s\" with %zu waypoints written to the unit.\n", header.Name,
                 points.size());
  }
  return Outcome::Ok();
}

Outcome DeleteRoute(Outdoor::DeviceLibrary& library, int route, std::FILE* out, bool quiet) {
  if (Outcome outcome = CheckRouteNumber(library, route); !outcome.Succeeded()) {
    return outcome;
  }
  if (library.DeleteRoute(route) != 0) {
    return UnitFailed("delete route " + std::to_string(route));
  }
  if (!quiet) {
    std::fprintf(out, "Route %d deleted.\n", route);
  }
  return Outcome::Ok();
}

// The route of the file, checked against what the unit takes before the unit is searched for.
Outcome ReadRoute(const std::filesystem::path& file, std::optional<GpxRoute>& route) {
  GpxParse parse = ReadGpxRoute(file);
  if (!parse.route) {
    return Outcome::Fail(ExitStatus::kFailed, parse.error);
  }
  route = std::move(parse.route);
  if (route->points.size() > static_cast<std::size_t>(R7_MAX_ROUTE_WAYPOINTS)) {
    return Outcome::Fail(ExitStatus::kFailed,
                         file.string() + ": the route has " + std::to_string(route->points.size()) +
                             " points; the unit takes at most " +
                             std::to_string(R7_MAX_ROUTE_WAYPOINTS) + " per route");
  }
  if (route->name.empty()) {
    route->name = file == "-" ? "Route" : file.stem().string();
  }
  return Outcome::Ok();
}

// Routes are written and read while the port is open; it is closed again when done.
class OpenPort {
 public:
  explicit OpenPort(Outdoor::DeviceLibrary& library) : library_(library) {}
  ~OpenPort() { library_.ClosePort(); }
  OpenPort(const OpenPort&) = delete;
  OpenPort& operator=(const OpenPort&) = delete;

 private:
  Outdoor::DeviceLibrary& library_;
};

}  // namespace

Outcome RunRoutes(const Invocation& invocation, const Installation& installation, std::FILE* out) {
  std::optional<GpxRoute> route;
  if (invocation.command == Command::kRoutesPut) {
    if (Outcome outcome = ReadRoute(invocation.routeFile, route); !outcome.Succeeded()) {
      return outcome;
    }
  }
  UnitLink link(installation);
  if (Outcome outcome = link.Open(invocation.port, true); !outcome.Succeeded()) {
    return outcome;
  }
  OpenPort open(link.Library());
  switch (invocation.command) {
    case Command::kRoutesShow:
      return ShowRoute(link.Library(), invocation.route, out);
    case Command::kRoutesPut:
      return PutRoute(link.Library(), *route, out, invocation.quiet);
    case Command::kRoutesDelete:
      return DeleteRoute(link.Library(), invocation.route, out, invocation.quiet);
    default:
      return ListRoutes(link.Library(), out);
  }
}

}  // namespace Halvo::Cli
