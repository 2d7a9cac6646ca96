// SPDX-License-Identifier: LGPL-3.0-or-later
// The route and waypoint operations of TR7Device.
#include "device/commands/TR7Device.h"

// The request's own size serves as the answer's room. DecodeRouteList then decides whether the
// answer holds a whole list whose count fits in the list's room.
int TR7Device::GetRouteList(R7Route::RouteList& list) {
  return Guarded("TR7Device::GetRouteList:", [&] {
    const auto request = R7Route::RouteListRequest();
    return Query(R7Command::kGetRouteList, request, static_cast<int>(request.size()),
                 R7Route::DecodeRouteList, list);
  });
}

// Room for exactly one route info record of kRouteInfoSize bytes. A shorter answer fails decoding
// and returns -1.
int TR7Device::GetRouteInfo(int routeId, R7Route::RouteInfo& info) {
  return Guarded("TR7Device::GetRouteInfo:", [&] {
    return Query(R7Command::kGetRouteInfo, R7Route::IdRequest(static_cast<std::uint16_t>(routeId)),
                 R7Route::kRouteInfoSize, R7Route::DecodeRouteInfo, info);
  });
}

// As with the route list, the answer's room is the request's size and decoding checks the rest.
int TR7Device::GetWaypointList(int routeId, R7Route::WaypointList& list) {
  return Guarded("TR7Device::GetWaypointList:", [&] {
    const auto request = R7Route::WaypointListRequest(static_cast<std::uint16_t>(routeId));
    return Query(R7Command::kGetWaypointList, request, static_cast<int>(request.size()),
                 R7Route::DecodeWaypointList, list);
  });
}

// Room for one waypoint record of kWaypointSize bytes.
int TR7Device::GetWaypoint(int waypointId, R7Route::Waypoint& waypoint) {
  return Guarded("TR7Device::GetWaypoint:", [&] {
    return Query(R7Command::kGetWaypoint,
                 R7Route::IdRequest(static_cast<std::uint16_t>(waypointId)), R7Route::kWaypointSize,
                 R7Route::DecodeWaypoint, waypoint);
  });
}

// The answer's contents are discarded: only whether the exchange succeeded is returned.
int TR7Device::DeleteRoute(int routeId) {
  return Guarded("TR7Device::DeleteRoute:", [&] {
    Bytes answer;
    return IdCommand(R7Command::kDeleteRoute, routeId, answer);
  });
}

int TR7Device::DeleteWaypoint(int waypointId) {
  return Guarded("TR7Device::DeleteWaypoint:", [&] {
    Bytes answer;
    return IdCommand(R7Command::kDeleteWaypoint, waypointId, answer);
  });
}

// The encoded record sets the answer's room, and the new id is taken from the start of the answer.
int TR7Device::SetWaypoint(const R7Route::Waypoint& waypoint) {
  return Guarded("TR7Device::SetWaypoint:", [&] {
    return NewIdCommand(R7Command::kSetWaypoint, R7Route::WaypointRecord(waypoint));
  });
}

// position goes to WaypointToRouteRequest as an int; the answer is discarded like a deletion's.
int TR7Device::SetWaypointToRoute(int routeId, int waypointId, int position) {
  return Guarded("TR7Device::SetWaypointToRoute:", [&] {
    Bytes answer;
    const auto request = R7Route::WaypointToRouteRequest(
        static_cast<std::uint16_t>(routeId), static_cast<std::uint16_t>(waypointId), position);
    return WriteCommand(R7Command::kSetWaypointToRoute, request, answer);
  });
}

// The route list is read only for the read to succeed; its contents are not used afterwards. The
// results of ResetActiveRoute and CompactGDB are ignored, so the new id is returned even if they
// fail.
int TR7Device::AddRoute(const std::string& name) {
  return Guarded("TR7Device::AddRoute:", [&] {
    R7Route::RouteList list;
    // The second read runs only when the first failed, so this gives -1 only when both fail.
    if (GetRouteList(list) != 0 && GetRouteList(list) != 0) {
      return -1;
    }
    const int id = NewIdCommand(R7Command::kAddRoute, R7Route::RouteRecord(name));
    if (id < 0) {
      return -1;
    }
    ResetActiveRoute();
    CompactGDB(kAddRouteCompactionMs);
    return id;
  });
}

// A one-word id request, so the answer gets two bytes of room.
int TR7Device::IdCommand(std::uint8_t command, int id, Bytes& answer) {
  return WriteCommand(command, R7Route::IdRequest(static_cast<std::uint16_t>(id)), answer);
}

int TR7Device::WriteCommand(std::uint8_t command, const Bytes& request, Bytes& answer) {
  // The unit may use all the room the request took: a status, the new id alone, or the
  // stored record with the new id in its first word.
  return iTalkCommand(command, request, static_cast<int>(request.size()), answer);
}

// A decoded id is 0 .. 65535 and returned as an int, so it never collides with the -1 of failure.
int TR7Device::NewIdCommand(std::uint8_t command, const Bytes& request) {
  Bytes answer;
  std::uint16_t id = 0;
  if (WriteCommand(command, request, answer) != 0 ||
      !R7Route::DecodeNewId(answer.data(), static_cast<int>(answer.size()), id)) {
    return -1;
  }
  return id;
}
