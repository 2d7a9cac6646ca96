// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/RoutesCommand.h"

#include <algorithm>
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
  std::snprintf(text, sizeof text, "%s%lld.%07lld", value < 0 ? "-" : "",
                magnitude / Outdoor::kStepsPerDegree, magnitude % Outdoor::kStepsPerDegree);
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

// What the unit holds: its routes and the waypoints they count; nullopt when it does not say.
struct RouteTally {
  int routes = 0;
  long long waypoints = 0;
};
std::optional<RouteTally> TallyRoutes(Outdoor::DeviceLibrary& library) {
  RouteTally tally;
  tally.routes = library.GetRouteCount();
  if (tally.routes < 0) {
    return std::nullopt;
  }
  for (int route = 1; route <= tally.routes; ++route) {
    r7_route_header header{};
    if (library.GetRouteHeader(route, &header) != 0) {
      return std::nullopt;
    }
    const int waypoints = header.WaypointCount;
    tally.waypoints += std::max(waypoints, 0);
  }
  return tally;
}

// The library takes back a route it could not write whole; what the unit holds afterwards
// tells why it failed. The port was closed by the failure: the unit is reached again first.
Outcome PutFailed(UnitLink& link, const std::string& port, const std::string& name,
                  std::size_t points, int routesBefore) {
  const std::string refused = "the unit did not take the route \"" + name + "\"";
  std::optional<RouteTally> tally;
  if (link.Open(port, true).Succeeded()) {
    tally = TallyRoutes(link.Library());
  }
  if (!tally) {
    return Outcome::Fail(ExitStatus::kFailed,
                         refused +
                             ": the unit stopped answering; see what it holds with "
                             "\"routes list\"");
  }
  if (tally->routes > routesBefore) {
    const std::string last = std::to_string(tally->routes);
    return Outcome::Fail(ExitStatus::kFailed, refused + " whole, and an incomplete route " + last +
                                                  " is left on it: remove it with \"routes "
                                                  "delete " +
                                                  last + "\"");
  }
  // Nothing of it is left, and the unit answers: it refused the waypoints themselves (their
  // names and positions are checked before), and a unit refuses those when its memory is full.
  return Outcome::Fail(
      ExitStatus::kFailed,
      refused + " (" + std::to_string(points) +
          " waypoints) and kept none of it: its memory, with " + std::to_string(tally->routes) +
          (tally->routes == 1 ? " route" : " routes") + " of " + std::to_string(tally->waypoints) +
          " waypoints, is most likely full; delete a route to make room");
}

// The route as the unit stores it (it cleans names to what it can show): the last one.
Outcome ConfirmPut(Outdoor::DeviceLibrary& library, std::FILE* out) {
  const int count = library.GetRouteCount();
  r7_route_header stored{};
  if (count < 1 || library.GetRouteHeader(count, &stored) != 0) {
    return Outcome::Fail(ExitStatus::kFailed,
                         "the route was written, but the unit did not give it back; see what it "
                         "holds with \"routes list\"");
  }
  std::fprintf(out, "Route \"%s\" with %d waypoints written to the unit.\n",
               Printable(stored.Name, sizeof stored.Name).c_str(), stored.WaypointCount);
  return Outcome::Ok();
}

// Points without a name are named by their place in the route.
Outcome PutRoute(UnitLink& link, const std::string& port, const GpxRoute& route, std::FILE* out,
                 bool quiet) {
  Outdoor::DeviceLibrary& library = link.Library();
  const int routesBefore = library.GetRouteCount();
  if (routesBefore < 0) {
    return UnitFailed("give its list of routes");
  }
  if (routesBefore >= R7_MAX_ROUTES) {
    return Outcome::Fail(ExitStatus::kFailed, "the unit holds " + std::to_string(routesBefore) +
                                                  " routes, the most it takes; delete a route "
                                                  "to make room");
  }
  r7_route_header header{};
  CopyName(header.Name, route.name);
  header.WaypointCount = static_cast<std::int32_t>(route.points.size());
  std::vector<r7_route_point> points(route.points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    const GpxRoutePoint& from = route.points[i];
    CopyName(points[i].Name, from.name.empty() ? "WP" + std::to_string(i + 1) : from.name);
    points[i].Latitude =
        static_cast<std::int32_t>(std::llround(from.latitude * Outdoor::kStepsPerDegree));
    points[i].Longitude =
        static_cast<std::int32_t>(std::llround(from.longitude * Outdoor::kStepsPerDegree));
  }
  if (library.PutRoute(header, points.data()) != 0) {
    return PutFailed(link, port, route.name, points.size(), routesBefore);
  }
  return quiet ? Outcome::Ok() : ConfirmPut(library, out);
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
      return PutRoute(link, invocation.port, *route, out, invocation.quiet);
    case Command::kRoutesDelete:
      return DeleteRoute(link.Library(), invocation.route, out, invocation.quiet);
    default:
      return ListRoutes(link.Library(), out);
  }
}

}  // namespace Halvo::Cli
