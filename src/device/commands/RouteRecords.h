// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Routes and waypoints as the unit's iTalk commands carry them. Every answer is checked
// against its length before a field is taken from it; counts the unit reports are checked
// against the room the list has.
namespace R7Route {

inline constexpr int kNameSize = 20;
inline constexpr int kMaxRoutes = 100;
inline constexpr int kMaxRouteWaypoints = 50;
inline constexpr int kRouteListSize = 204;
inline constexpr int kWaypointListSize = 106;
inline constexpr int kRouteInfoSize = 26;
inline constexpr int kRouteRecordSize = 26;
inline constexpr int kWaypointSize = 56;

using Bytes = std::vector<std::uint8_t>;
using Name = std::array<char, kNameSize>;  // zero-terminated: the last byte is always 0

struct RouteList {
  int Count = 0;
  std::array<std::uint16_t, kMaxRoutes> Ids{};
};

struct RouteInfo {
  std::uint16_t Id = 0;
  Name RouteName{};
  std::uint16_t WaypointCount = 0;
  std::uint16_t SecondCount = 0;
};

struct WaypointList {
  int Count = 0;
  std::array<std::uint16_t, kMaxRouteWaypoints> Ids{};
};

struct Waypoint {
  Name WaypointName{};
  std::int32_t Latitude = 0;
  std::int32_t Longitude = 0;
  std::int16_t Value = 0;
};

Bytes RouteListRequest();
Bytes WaypointListRequest(std::uint16_t routeId);
// One id as request data (log info, route info, waypoint, deletions).
Bytes IdRequest(std::uint16_t id);
Bytes RouteRecord(std::string_view name);
Bytes WaypointRecord(const Waypoint& waypoint);
Bytes WaypointToRouteRequest(std::uint16_t routeId, std::uint16_t waypointId, int position);

bool DecodeRouteList(const std::uint8_t* answer, int length, RouteList& list);
bool DecodeWaypointList(const std::uint8_t* answer, int length, WaypointList& list);
bool DecodeRouteInfo(const std::uint8_t* answer, int length, RouteInfo& info);
bool DecodeWaypoint(const std::uint8_t* answer, int length, Waypoint& waypoint);
// The id the unit gives a new route or waypoint.
bool DecodeNewId(const std::uint8_t* answer, int length, std::uint16_t& id);

// A name field from text: cut to fit, always zero-terminated.
Name MakeName(std::string_view text);

// Cleans a route or waypoint name before it is written to the unit, which accepts letters,
// digits and spaces only: accented Latin letters become their base letter, common separators
// become spaces, anything else is dropped, and the result is trimmed.
std::string CheckCharacters(std::string_view text);

}  // namespace R7Route
