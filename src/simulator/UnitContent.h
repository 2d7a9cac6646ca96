// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Halvo::Simulator {

// Status words of the unit's iTalk answers (sent as the two bytes 0x80, low byte).
enum class UnitStatus : std::uint16_t {
  Ok = 0x8000,
  UnknownCommand = 0x8011,
  Unsuccessful = 0x8014,
  WaypointNotFound = 0x8021,
  RouteNotFound = 0x8022,
  RoutePointNotFound = 0x8023,
  AllWaypointsUsed = 0x8024,
  AllRoutesUsed = 0x8025,
  RouteFull = 0x8026,
  IllegalId = 0x8027,
  IllegalName = 0x8028,
  LogNotFound = 0x8029,
};

// The unit stores latitude and longitude in whole steps of 1e-7 degree.
inline constexpr std::int32_t kStepsPerDegree = 10000000;
inline constexpr double kDegreesPerStep = 1.0 / kStepsPerDegree;

// A calendar time as the unit stores it, whole seconds. The points' times are UTC; the
// library adds the unit's UTC offset to their hour.
struct UnitTime {
  int year = 2000;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;

  friend bool operator==(const UnitTime&, const UnitTime&) = default;
};

// One recorded track point ("item") in host terms; its wire form is built by the command
// handlers. Fields the host ignores are kept so that a scenario can still set them.
struct LogItem {
  static constexpr std::uint16_t kNoPosition = 0x0080;  // repeats the previous point

  std::uint16_t flags = 0;
  UnitTime time;
  std::uint16_t word8 = 0;
  std::int32_t latitude = 0;   // 1e-7 degree
  std::int32_t longitude = 0;  // 1e-7 degree
  std::int16_t altitude = 0;   // metres
  std::uint16_t word20 = 0;
  std::int16_t value22 = 0;
  std::uint16_t value24 = 0;
  std::uint32_t long26 = 0;

  bool HasPosition() const { return (flags & kNoPosition) == 0; }
};

// A point the user marked while recording; kept in memory for the host's time sync.
// Memory record (24 bytes, little-endian): log id, year - 2000, month, day, hour, minute,
// second, 0, item index (32 bits), latitude, longitude (32 bits each), altitude (16 bits),
// 2 zero bytes.
struct MemPoint {
  UnitTime time;
  std::uint32_t item = 0;
  std::int32_t latitude = 0;
  std::int32_t longitude = 0;
  std::int16_t altitude = 0;
};

// The summary the unit keeps in a log's header. Units: seconds, metres, 0.1 km/h.
struct LogSummary {
  std::uint8_t byte7 = 0;
  std::uint16_t ascent = 0;
  std::uint16_t descent = 0;
  std::uint16_t word12 = 0;
  std::uint32_t duration = 0;
  std::int16_t maxAltitude = 0;
  std::int16_t minAltitude = 0;
  std::uint8_t memPointMarker = 0;
  std::int16_t avgSpeed = 0;
  std::uint16_t maxSpeed = 0;
  std::uint32_t distance = 0;
};

struct StoredLog {
  unsigned slot = 0;  // 1..25: where its header lies in memory
  unsigned id = 0;    // the unit's number for it in iTalk requests
  std::string name;
  UnitTime start;  // the base of the points' times (UTC, as the unit records them)
  // The start time as the log's header holds it, when it is not `start` (a unit that writes
  // its header in local time); unset: `start`.
  std::optional<UnitTime> headerStart;
  LogSummary summary;
  std::uint16_t firstItem = 0;  // index of its first item in the unit's item store
  std::vector<LogItem> items;
  std::vector<MemPoint> memPoints;
};

struct Waypoint {
  std::uint16_t id = 0;
  std::string name;
  std::int32_t latitude = 0;
  std::int32_t longitude = 0;
  std::int16_t value = 0;
  bool deleted = false;
};

struct Route {
  std::uint16_t id = 0;
  std::string name;
  std::vector<std::uint16_t> waypoints;  // by position, repeats allowed
  std::uint16_t alarmPoints = 0;
  bool deleted = false;
};

struct UnitLimits {
  static constexpr unsigned kRouteListCapacity = 100;  // ids that fit the route list answer
  static constexpr unsigned kRoutePointCapacity = 50;  // ids that fit the waypoint list answer

  unsigned routes = 50;
  unsigned waypoints = 500;
  unsigned routePoints = kRoutePointCapacity;
};

// The routes and waypoints of the unit and the rules by which they change. A deleted
// record disappears at once but keeps its id and its room until the memory is compacted.
class RouteStore {
 public:
  static constexpr std::size_t kNameSize = 20;

  RouteStore() = default;
  RouteStore(std::vector<Route> routes, std::vector<Waypoint> waypoints, UnitLimits limits)
      : routes_(std::move(routes)), waypoints_(std::move(waypoints)), limits_(limits) {}

  // Live routes in the order they were added.
  std::vector<std::uint16_t> RouteIds() const;
  const Route* FindRoute(std::uint16_t id) const;
  const Waypoint* FindWaypoint(std::uint16_t id) const;

  UnitStatus AddRoute(const std::string& name, std::uint16_t& id);
  // Deletes the route and the waypoints that no other route uses.
  UnitStatus DeleteRoute(std::uint16_t id);
  UnitStatus AddWaypoint(Waypoint waypoint, std::uint16_t& id);
  // Deletes the waypoint and takes it out of every route.
  UnitStatus DeleteWaypoint(std::uint16_t id);
  // Position 1..n replaces that route point; n + 1 appends.
  UnitStatus SetRoutePoint(std::uint16_t routeId, std::uint16_t waypointId, unsigned position);
  void Compact();

  const std::vector<Route>& Routes() const { return routes_; }
  const std::vector<Waypoint>& Waypoints() const { return waypoints_; }
  const UnitLimits& Limits() const { return limits_; }

  static bool IsLegalName(const std::string& name);
  static bool IsLegalPosition(std::int32_t latitude, std::int32_t longitude);

 private:
  Route* LiveRoute(std::uint16_t id);
  bool UsedByOtherRoute(std::uint16_t waypointId, std::uint16_t routeId) const;
  template <typename Records>
  static std::uint16_t FreeId(const Records& records);

  std::vector<Route> routes_;
  std::vector<Waypoint> waypoints_;
  UnitLimits limits_;
};

}  // namespace Halvo::Simulator
