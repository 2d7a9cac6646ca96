// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "device/commands/MemoryMap.h"
#include "device/commands/RouteRecords.h"
#include "device/commands/TP5Device.h"
#include "device/commands/TrackHeader.h"
#include "device/commands/UnitSettings.h"
#include "device/r7.h"

// A wrist unit of the R7 family: the search for it on the ports, its logs (index table,
// headers, item summaries, items and memory points), settings, routes and waypoints.
class TR7Device : public TP5Device {
 public:
  using MemPoints = std::array<std::uint8_t, R7Memory::kMaxMemPoints * R7Memory::kMemPointSize>;

  static constexpr int kDeviceType = 2;
  // Compaction after a route was added, and after other route changes.
  static constexpr int kAddRouteCompactionMs = 300000;
  static constexpr int kRouteChangeCompactionMs = 120000;

  explicit TR7Device(TSerialPort* port);

  // Receives download progress (0 .. 100) from GetLogItems; null switches reports off.
  void SetProgressCallback(r7_progress_callback* callback) { m_progress = callback; }

  // The COM number where a unit answered (the port is then open), or -1.
  int SearchConnectR7();
  int ResetActiveRoute();

  // --- Logs ---
  int GetLogHeadersTable(R7Track::IndexTable& table);
  // The header of a slot (1 .. 25), its last byte set to the slot.
  int GetLogHeader(int slot, R7Track::LogHeader& header);
  int GetLogInfo(int logId, R7Track::LogInfo& info);
  // One request for count (1 .. 8) items, converted to host order into destination, which
  // has room for count items. Fails when the unit answers fewer items than asked.
  int GetLogItems8(int logId, int firstItem, std::uint8_t* destination, int count);
  // All count items from firstItem, in batches of eight, with progress reports.
  int GetLogItems(int logId, int firstItem, std::uint8_t* destination, int count);
  // The number of memory points (0 .. 255), or -1.
  int GetMempointCount();
  // The memory points (at most 200): their number, or -1.
  int GetAllMempoints(MemPoints& points);
  // The three settings blocks, in order.
  int GetR7Settings(R7Settings::Blocks& blocks);

  // --- Routes and waypoints (ids are the unit's) ---
  int GetRouteList(R7Route::RouteList& list);
  int GetRouteInfo(int routeId, R7Route::RouteInfo& info);
  int GetWaypointList(int routeId, R7Route::WaypointList& list);
  int GetWaypoint(int waypointId, R7Route::Waypoint& waypoint);
  int DeleteRoute(int routeId);
  int DeleteWaypoint(int waypointId);
  // The new waypoint's id, or -1.
  int SetWaypoint(const R7Route::Waypoint& waypoint);
  // Puts a waypoint at a position (from 1) of a route.
  int SetWaypointToRoute(int routeId, int waypointId, int position);
  // Adds an empty route named `name` (cut to 20 characters): its new id, or -1.
  int AddRoute(const std::string& name);

 private:
  int ReportProgress(int percent);
  // One command whose answer is decoded into a record: 0, or -1 when the exchange failed or
  // the answer does not hold a whole record.
  template <class Record>
  int Query(std::uint8_t command, const Bytes& request, int capacity,
            bool (*decode)(const std::uint8_t*, int, Record&), Record& record) {
    Bytes answer;
    if (iTalkCommand(command, request, capacity, answer) != 0 ||
        !decode(answer.data(), static_cast<int>(answer.size()), record)) {
      return -1;
    }
    return 0;
  }
  int IdCommand(std::uint8_t command, int id, Bytes& answer);
  // A command that stores something: its answer gets as much room as the request.
  int WriteCommand(std::uint8_t command, const Bytes& request, Bytes& answer);
  // A write whose answer starts with the new id: the id, or -1.
  int NewIdCommand(std::uint8_t command, const Bytes& request);

  r7_progress_callback* m_progress = nullptr;
};
