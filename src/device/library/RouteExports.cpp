// SPDX-License-Identifier: LGPL-3.0-or-later
// Exports of the routes: count, header, waypoints, writing and deleting.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "device/commands/RouteRecords.h"
#include "device/library/ExportCall.h"
#include "device/r7.h"
#include "platform/ProgramPaths.h"

namespace {

// A route's id on the unit, which the waypoint calls need, together with its info.
struct LoadedRoute {
  std::uint16_t Id = 0;
  R7Route::RouteInfo Info;
};

// The route list, then the info of route `route` (from 1); failures traced, port closed.
int LoadRoute(TExportCall& call, int route, LoadedRoute& loaded) {
  // Callers have already rejected route < 1; the check below keeps the number within the list, so
  // the index stays inside Ids.
  R7Route::RouteList list;
  if (call.Device().GetRouteList(list) != 0) {
    return call.Fail("Error GetRouteList: Failed to load route list from device");
  }
  if (route > list.Count) {
    return call.Fail(
        "Error GetRouteList: Parameter [routenr=%d] bigger that number of routes(%d) in device ",
        route, list.Count);
  }
  // Route numbers count from 1, so route 1 is Ids[0].
  loaded.Id = list.Ids[static_cast<std::size_t>(route - 1)];
  if (call.Device().GetRouteInfo(loaded.Id, loaded.Info) != 0) {
    return call.Fail("Error GetRouteList: Failed to load route info from device");
  }
  return 0;
}

// Reject rather than Fail: a bad argument says nothing about the line, so the port stays open.
int RejectRouteNumber(TExportCall& call, int route) {
  return call.Reject("Error GetRouteList: Parameter [routenr=%d] is not a route number", route);
}

// The name field need not end in a NUL: strnlen stops at the field's size, so a field filled to
// the end gives all kNameSize characters.
std::string TextOf(const char (&field)[R7Route::kNameSize]) {
  return std::string(field, strnlen(field, sizeof field));
}

// QuillMap hands coordinates in 1e-6 degree; the unit wants 1e-7.
constexpr std::int64_t kQuillMapToUnitSteps = 10;

// Trims blanks and tabs and compares without case, so " quillmap.exe" matches; a name made only of
// blanks becomes empty and does not.
bool HostIsQuillMap() {
  std::string name =
      Halvo::Platform::ProgramPaths::ForRunningProgram().Executable().filename().string();
  const auto first = name.find_first_not_of(" \t");
  const auto last = name.find_last_not_of(" \t");
  // last is found whenever first is, so last - first + 1 is the trimmed length.
  name = first == std::string::npos ? "" : name.substr(first, last - first + 1);
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return name == "QUILLMAP.EXE";
}

// Writes the waypoints of a new route; one waypoint serves every point at its position.
class TRouteWriter {
 public:
  // The route must already exist on the unit; routeId is the id that AddRoute gave.
  TRouteWriter(TExportCall& call, int routeId) : m_call(call), m_routeId(routeId) {}

  // Nothing, or the trace line of what failed.
  const char* Put(int position, const r7_route_point& point) {
    // The name is cut to the unit's characters and its name size before it is sent.
    R7Route::Waypoint waypoint;
    waypoint.WaypointName = R7Route::MakeName(R7Route::CheckCharacters(TextOf(point.Name)));
    waypoint.Latitude = point.Latitude;
    waypoint.Longitude = point.Longitude;
    // Only the low 16 bits are kept: 0x12345 becomes 0x2345.
    waypoint.Value = static_cast<std::int16_t>(point.Value & 0xFFFF);
    // Rescaling comes before the lookup, so points are matched by the coordinates the unit stores.
    if (m_quillMap) {
      Rescale(waypoint);
    }
    const int id = WaypointFor(waypoint);
    if (id < 0) {
      return "Error PutRoute: Failed to add waypoint to device";
    }
    // Positions count from 1, as PutRoute passes i + 1.
    if (m_call.Device().SetWaypointToRoute(m_routeId, id, position) != 0) {
      return "Error PutRoute: Failed to connect added waypoint to added route";
    }
    return nullptr;
  }

  // Takes back what a write that failed part way left on the unit: its waypoints, then the
  // route itself, so that no broken or empty route stays behind. Whether all of it went; the
  // first delete that fails ends it, as the line has most likely gone and each further one
  // would only wait for its time-out.
  bool Remove() {
    // m_written holds one entry per distinct position, so each shared waypoint is deleted once.
    for (const auto& [position, id] : m_written) {
      if (m_call.Device().DeleteWaypoint(id) != 0) {
        return false;
      }
    }
    return m_call.Device().DeleteRoute(m_routeId) == 0;
  }

 private:
  // The multiplication is done in 64 bits so that the product itself cannot overflow; 45123456
  // becomes 451234560.
  static std::int32_t FromQuillMap(std::int32_t value) {
    return static_cast<std::int32_t>(static_cast<std::int64_t>(value) * kQuillMapToUnitSteps);
  }

  void Rescale(R7Route::Waypoint& waypoint) {
    waypoint.Latitude = FromQuillMap(waypoint.Latitude);
    waypoint.Longitude = FromQuillMap(waypoint.Longitude);
    m_call.Trace("Fixed Lat:%d", waypoint.Latitude);
    m_call.Trace("Fixed Long:%d", waypoint.Longitude);
  }

  int WaypointFor(const R7Route::Waypoint& waypoint) {
    // Matching is by exact coordinates and searches linearly; a later point at the same spot
    // reuses the first point's waypoint, name and value included.
    const std::pair position{waypoint.Latitude, waypoint.Longitude};
    const auto known = std::find_if(m_written.begin(), m_written.end(),
                                    [&](const auto& entry) { return entry.first == position; });
    if (known != m_written.end()) {
      return known->second;
    }
    const int id = m_call.Device().SetWaypoint(waypoint);
    // A failed SetWaypoint is not recorded, so Remove never tries to delete a waypoint that was
    // not made.
    if (id >= 0) {
      m_written.emplace_back(position, id);
    }
    return id;
  }

  TExportCall& m_call;
  int m_routeId;
  // The host is checked once for each writer, when the writer is built.
  bool m_quillMap = HostIsQuillMap();
  std::vector<std::pair<std::pair<std::int32_t, std::int32_t>, int>> m_written;
};

}  // namespace

extern "C" {

// Gives the number of routes, or -1 with the port closed when the list cannot be read.
int GetRouteCount(void) {
  return RunExport("GetRouteCount", [] {
    TExportCall call;
    call.Trace("Call: GetRouteCount (no parameters)");
    if (!call.InitConnection()) {
      return -1;
    }
    R7Route::RouteList list;
    if (call.Device().GetRouteList(list) != 0) {
      return call.Fail("Error GetRouteCount: Failed to load route list from device");
    }
    call.Trace("GetRouteCount Call OK: Return value (route count) = %d", list.Count);
    return list.Count;
  });
}

int GetRouteHeader(int route, r7_route_header* header) {
  return RunExport("GetRouteHeader", [route, header] {
    TExportCall call;
    call.Trace("Call: GetRouteHeader (routenr=%d)", route);
    // Bad arguments are rejected before any traffic on the line.
    if (route < 1 || header == nullptr) {
      return RejectRouteNumber(call, route);
    }
    LoadedRoute loaded;
    if (!call.InitConnection() || LoadRoute(call, route, loaded) != 0) {
      return -1;
    }
    std::memcpy(header->Name, loaded.Info.RouteName.data(), sizeof header->Name);
    // The copy fills the whole field, so the last byte is forced to NUL to keep a full-length name
    // terminated.
    header->Name[sizeof header->Name - 1] = '\0';
    header->WaypointCount = loaded.Info.WaypointCount;
    // The header's InfoWord12 carries the route info's SecondCount.
    header->InfoWord12 = loaded.Info.SecondCount;
    call.Trace("GetRouteList Call OK: route name=%s, waypoints=%d", header->Name,
               header->WaypointCount);
    return 0;
  });
}

int GetRoutePoints(int route, r7_route_point* points) {
  return RunExport("GetRoutePoints", [route, points] {
    TExportCall call;
    call.Trace("Call GetRoutePoints: (routenr=%d)", route);
    if (route < 1) {
      return RejectRouteNumber(call, route);
    }
    LoadedRoute loaded;
    if (!call.InitConnection() || LoadRoute(call, route, loaded) != 0) {
      return -1;
    }
    // With both counts zero the waypoint list is not fetched and points is left untouched, so a
    // null array is accepted here.
    if (loaded.Info.WaypointCount == 0 && loaded.Info.SecondCount == 0) {
      call.Trace("GetRouteList Call OK: No waypoints NOR alarm points - nothing to do");
      return 0;
    }
    R7Route::WaypointList list;
    if (call.Device().GetWaypointList(loaded.Id, list) != 0) {
      return call.Fail("Error GetRouteList: Failed to load waypoint list from device");
    }
    // The caller sized its array from the route's waypoint count, whatever the list claims.
    const int count = std::min<int>(list.Count, loaded.Info.WaypointCount);
    // A null array is accepted only when there is nothing to copy.
    if (count > 0 && points == nullptr) {
      return call.Reject("Error GetRouteList: no room for the waypoints");
    }
    for (int i = 0; i < count; ++i) {
      R7Route::Waypoint waypoint;
      if (call.Device().GetWaypoint(list.Ids[static_cast<std::size_t>(i)], waypoint) != 0) {
        return call.Fail("Error GetRouteList: Failed to load waypoint from device");
      }
      r7_route_point& point = points[i];
      std::memcpy(point.Name, waypoint.WaypointName.data(), sizeof point.Name);
      point.Latitude = waypoint.Latitude;
      point.Longitude = waypoint.Longitude;
      point.Value = waypoint.Value;
    }
    call.Trace("GetRouteList Call OK: Return value = 0, waypoints loaded = %d", count);
    return 0;
  });
}

int PutRoute(r7_route_header header, r7_route_point* points) {
  // header may be captured by reference because the body runs within this call.
  return RunExport("PutRoute", [&header, points] {
    TExportCall call;
    const std::string name = TextOf(header.Name);
    call.Trace("Call PutRoute: (header=%s)", name.c_str());
    const int count = header.WaypointCount;
    // The count and the array are checked before connecting, so a bad request adds nothing to the
    // unit.
    if (count < 0 || count > R7Route::kMaxRouteWaypoints || (count > 0 && points == nullptr)) {
      return call.Reject("Error PutRoute: %d waypoints cannot make a route", count);
    }
    if (!call.InitConnection()) {
      return -1;
    }
    const int routeId = call.Device().AddRoute(R7Route::CheckCharacters(name));
    if (routeId < 0) {
      return call.Fail("Error PutRoute: Failed to add route to device");
    }
    TRouteWriter writer(call, routeId);
    // Any failure stops the write at that point; the waypoints already written and the route are
    // then taken back.
    for (int i = 0; i < count; ++i) {
      if (const char* failure = writer.Put(i + 1, points[i])) {
        call.Trace("%s", failure);
        const bool removed = writer.Remove();
        call.Trace(removed ? "PutRoute: the incomplete route was removed from device"
                           : "Error PutRoute: Failed to remove the incomplete route");
        // The unit is compacted after a failure too, since the removal has changed its store;
        // Abandon rather than Fail because the failure is already traced.
        call.Device().CompactGDB(TR7Device::kRouteChangeCompactionMs);
        return call.Abandon();
      }
    }
    call.Device().CompactGDB(TR7Device::kRouteChangeCompactionMs);
    call.Trace("PutRoute Call OK: Return value = 0");
    return 0;
  });
}

// No trace lines, and every failure gives -1 with the port left open; the conditions
// short-circuit, so route < 1 is rejected before connecting.
int DeleteRoute(int route) {
  return RunExport("DeleteRoute", [route] {
    TExportCall call;
    R7Route::RouteList list;
    if (route < 1 || !call.InitConnection() || call.Device().GetRouteList(list) != 0 ||
        route > list.Count ||
        call.Device().DeleteRoute(list.Ids[static_cast<std::size_t>(route - 1)]) != 0) {
      return -1;
    }
    // The compaction runs only after a delete that succeeded.
    call.Device().CompactGDB(TR7Device::kRouteChangeCompactionMs);
    return 0;
  });
}

}  // extern "C"
