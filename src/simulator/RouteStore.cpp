// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <limits>

#include "simulator/UnitContent.h"

namespace Halvo::Simulator {

namespace {

// Positions are whole steps of 1/kStepsPerDegree degree; the bounds are inclusive.
constexpr std::int32_t kMaxLatitude = 90 * kStepsPerDegree;
constexpr std::int32_t kMaxLongitude = 180 * kStepsPerDegree;

// The first record with the id that is not marked deleted, or null.
template <typename Record>
const Record* FindLive(const std::vector<Record>& records, std::uint16_t id) {
  const auto it = std::find_if(records.begin(), records.end(),
                               [id](const Record& r) { return r.id == id && !r.deleted; });
  return it == records.end() ? nullptr : &*it;
}

}  // namespace

// Up to kNameSize printable ASCII characters, 0x20..0x7E; an empty name passes.
bool RouteStore::IsLegalName(const std::string& name) {
  return name.size() <= kNameSize &&
         std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

bool RouteStore::IsLegalPosition(std::int32_t latitude, std::int32_t longitude) {
  return latitude >= -kMaxLatitude && latitude <= kMaxLatitude && longitude >= -kMaxLongitude &&
         longitude <= kMaxLongitude;
}

// Live ids only, in storage order.
std::vector<std::uint16_t> RouteStore::RouteIds() const {
  std::vector<std::uint16_t> ids;
  for (const Route& route : routes_) {
    if (!route.deleted) {
      ids.push_back(route.id);
    }
  }
  return ids;
}

const Route* RouteStore::FindRoute(std::uint16_t id) const {
  return FindLive(routes_, id);
}

const Waypoint* RouteStore::FindWaypoint(std::uint16_t id) const {
  return FindLive(waypoints_, id);
}

// FindRoute returns a pointer into routes_, which this non-const member may change.
Route* RouteStore::LiveRoute(std::uint16_t id) {
  return const_cast<Route*>(FindRoute(id));
}

template <typename Records>
std::uint16_t RouteStore::FreeId(const Records& records) {
  // Ids of deleted records stay taken until compaction, as their room does.
  for (std::uint32_t id = 1; id < std::numeric_limits<std::uint16_t>::max(); ++id) {
    const bool taken =
        std::any_of(records.begin(), records.end(), [id](const auto& r) { return r.id == id; });
    if (!taken) {
      return static_cast<std::uint16_t>(id);
    }
  }
  return 0;
}

UnitStatus RouteStore::AddRoute(const std::string& name, std::uint16_t& id) {
  if (!IsLegalName(name)) {
    return UnitStatus::IllegalName;
  }
  // The count includes deleted routes, so deleting one frees no room until Compact.
  if (routes_.size() >= limits_.routes) {
    return UnitStatus::AllRoutesUsed;
  }
  Route route;
  route.id = FreeId(routes_);
  route.name = name;
  routes_.push_back(route);
  id = route.id;
  return UnitStatus::Ok;
}

bool RouteStore::UsedByOtherRoute(std::uint16_t waypointId, std::uint16_t routeId) const {
  return std::any_of(routes_.begin(), routes_.end(), [&](const Route& r) {
    return !r.deleted && r.id != routeId &&
           std::find(r.waypoints.begin(), r.waypoints.end(), waypointId) != r.waypoints.end();
  });
}

// Only the waypoints that no other live route uses are deleted with it. With route 1 on 5 and 6
// and route 2 on 6, deleting route 1 deletes waypoint 5 alone.
UnitStatus RouteStore::DeleteRoute(std::uint16_t id) {
  Route* route = LiveRoute(id);
  if (route == nullptr) {
    return UnitStatus::RouteNotFound;
  }
  for (std::uint16_t waypointId : route->waypoints) {
    if (!UsedByOtherRoute(waypointId, id)) {
      for (Waypoint& w : waypoints_) {
        if (w.id == waypointId) {
          w.deleted = true;
        }
      }
    }
  }
  route->deleted = true;
  return UnitStatus::Ok;
}

// The checks run name, then position, then room, so a bad name reports IllegalName even when the
// store is full. Any id or deleted flag the caller set is replaced.
UnitStatus RouteStore::AddWaypoint(Waypoint waypoint, std::uint16_t& id) {
  if (!IsLegalName(waypoint.name)) {
    return UnitStatus::IllegalName;
  }
  if (!IsLegalPosition(waypoint.latitude, waypoint.longitude)) {
    return UnitStatus::Unsuccessful;
  }
  if (waypoints_.size() >= limits_.waypoints) {
    return UnitStatus::AllWaypointsUsed;
  }
  waypoint.id = FreeId(waypoints_);
  waypoint.deleted = false;
  waypoints_.push_back(waypoint);
  id = waypoint.id;
  return UnitStatus::Ok;
}

// Every occurrence of the id leaves every route, deleted ones included, so those routes get
// shorter.
UnitStatus RouteStore::DeleteWaypoint(std::uint16_t id) {
  Waypoint* waypoint = const_cast<Waypoint*>(FindWaypoint(id));
  if (waypoint == nullptr) {
    return UnitStatus::WaypointNotFound;
  }
  waypoint->deleted = true;
  for (Route& route : routes_) {
    std::erase(route.waypoints, id);
  }
  return UnitStatus::Ok;
}

// Positions count from 1. With 3 points, 1..3 replace a point, 4 appends if routePoints allows it,
// and 0 or 5 report RoutePointNotFound. A replacement never meets the route limit.
UnitStatus RouteStore::SetRoutePoint(std::uint16_t routeId, std::uint16_t waypointId,
                                     unsigned position) {
  Route* route = LiveRoute(routeId);
  if (route == nullptr) {
    return UnitStatus::RouteNotFound;
  }
  if (FindWaypoint(waypointId) == nullptr) {
    return UnitStatus::WaypointNotFound;
  }
  const std::size_t count = route->waypoints.size();
  if (position == 0 || position > count + 1) {
    return UnitStatus::RoutePointNotFound;
  }
  if (position <= count) {
    route->waypoints[position - 1] = waypointId;
    return UnitStatus::Ok;
  }
  if (count >= limits_.routePoints) {
    return UnitStatus::RouteFull;
  }
  route->waypoints.push_back(waypointId);
  return UnitStatus::Ok;
}

// Removes deleted records for good, which frees both their room and their ids.
void RouteStore::Compact() {
  std::erase_if(routes_, [](const Route& r) { return r.deleted; });
  std::erase_if(waypoints_, [](const Waypoint& w) { return w.deleted; });
}

}  // namespace Halvo::Simulator
