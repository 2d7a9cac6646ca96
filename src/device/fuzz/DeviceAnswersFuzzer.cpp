// SPDX-License-Identifier: LGPL-3.0-or-later
// Arbitrary answers of the unit fed into the device layer through an in-memory line: the
// identification, settings, log headers and item summaries, a whole point download with its
// memory points, routes and waypoints, and the writes of a route. Every buffer handed to the
// device layer is a heap block of exactly the size the caller would make it, so that a write
// past it is caught by AddressSanitizer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/commands/RouteRecords.h"
#include "device/commands/TR7Device.h"
#include "device/commands/TrackHeader.h"
#include "device/commands/TrackPoints.h"
#include "device/commands/UnitSettings.h"
#include "device/fuzz/ScriptedChannel.h"
#include "device/log/TLog.h"
#include "device/transport/SerialPort.h"
#include "platform/comm/CommPortFactory.h"
#include "toolkit/Diagnostics.h"
#include "toolkit/MessageBox.h"

namespace {

using Halvo::Communication::CommPortAbs;
using Halvo::Communication::TAbstractFactory;
using Halvo::Communication::TNewFactory;
using R7Testing::AnswerScript;
using R7Testing::ScriptedChannel;

class Progress : public r7_progress_callback {
 public:
  void operator()(int percent) override { last = percent; }
  int last = -1;
};

void ReadIdentification(TR7Device& device) {
  std::string serial;
  int model = 0;
  device.GetSerialNumber(serial);
  device.GetModel(model);
}

int UtcHours(TR7Device& device) {
  auto blocks = std::make_unique<R7Settings::Blocks>();
  auto settings = std::make_unique<r7_settings>();
  if (device.GetR7Settings(*blocks) != 0) {
    return 0;
  }
  R7Settings::FillSettings(*blocks, *settings);
  return R7Track::UtcOffsetHours(settings->UtcOffsetQuarters);
}

// The steps of GetTrackPoints for the log in entry `entry` of the index table, into a point
// array sized from the log's item count as its caller sizes it.
void DownloadLog(TR7Device& device, const R7Track::IndexTable& table, std::size_t entry) {
  auto header = std::make_unique<R7Track::LogHeader>();
  auto info = std::make_unique<R7Track::LogInfo>();
  if (device.GetLogHeader(table[entry], *header) != 0 ||
      device.GetLogInfo((*header)[R7Track::kLogIdOffset], *info) != 0) {
    return;
  }
  auto record = std::make_unique<r7_track_header>();
  R7Track::FillTrackHeader(*header, *info, *record);
  const std::size_t count = info->ItemCount();
  std::vector<std::uint8_t> items(count * R7Track::kLogItemSize);
  if (device.GetLogItems((*header)[R7Track::kLogIdOffset], info->FirstItem(), items.data(),
                         static_cast<int>(count)) != 0) {
    return;
  }
  auto memPoints = std::make_unique<TR7Device::MemPoints>();
  if ((*header)[R7Track::kMemPointMarkerOffset] != 0 && device.GetAllMempoints(*memPoints) < 0) {
    return;
  }
  const int utcHours = UtcHours(device);
  std::unique_ptr<r7_track_point[]> points(new r7_track_point[count]);
  R7Track::ItemsToTrackPoints(items.data(), count, utcHours, points.get());
}

void ReadLogs(TR7Device& device) {
  auto table = std::make_unique<R7Track::IndexTable>();
  if (device.GetLogHeadersTable(*table) != 0) {
    return;
  }
  const int logs = R7Track::CountLogs(*table);
  for (int n = 0; n < logs && n < 2; ++n) {
    DownloadLog(device, *table, static_cast<std::size_t>(n));
  }
}

void ReadRoutes(TR7Device& device) {
  auto list = std::make_unique<R7Route::RouteList>();
  if (device.GetRouteList(*list) != 0 || list->Count < 1) {
    return;
  }
  auto info = std::make_unique<R7Route::RouteInfo>();
  auto waypoints = std::make_unique<R7Route::WaypointList>();
  if (device.GetRouteInfo(list->Ids[0], *info) != 0 ||
      device.GetWaypointList(list->Ids[0], *waypoints) != 0) {
    return;
  }
  for (int i = 0; i < waypoints->Count && i < 3; ++i) {
    auto waypoint = std::make_unique<R7Route::Waypoint>();
    device.GetWaypoint(waypoints->Ids[static_cast<std::size_t>(i)], *waypoint);
  }
}

void WriteRoute(TR7Device& device) {
  const int route = device.AddRoute("Fuzz route");
  R7Route::Waypoint waypoint;
  waypoint.WaypointName = R7Route::MakeName("Fuzz point");
  const int id = device.SetWaypoint(waypoint);
  if (route >= 0 && id >= 0) {
    device.SetWaypointToRoute(route, id, 1);
  }
  device.DeleteRoute(route);
  device.CompactGDB(10);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  Halvo::Diagnostics::SetErrorLogPath("/dev/null");
  Halvo::SwToolkit::MessageBox::SetHook([](const std::string&) {});
  // The first port object puts the platform's port in the factory; ours replaces it below.
  TSerialPort platformPort;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0x4000) {
    return 0;
  }
  AnswerScript script(data, size);
  TAbstractFactory<CommPortAbs>::Instance().Register(
      TNewFactory<ScriptedChannel, CommPortAbs>::Bind(&script));
  TSerialPort port;
  // The scripted line answers at once; the pauses around opening and reading need not wait.
  SteppedClock clock;
  port.SetClock(&clock);
  port.SetPort(7);
  TR7Device device(&port);
  Progress progress;
  device.SetProgressCallback(&progress);
  if (!port.OpenPort()) {
    return 0;
  }
  ReadIdentification(device);
  UtcHours(device);
  ReadLogs(device);
  ReadRoutes(device);
  WriteRoute(device);
  return 0;
}
