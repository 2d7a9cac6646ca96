// SPDX-License-Identifier: LGPL-3.0-or-later
#include "device/commands/testing/TestUnit.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "device/frames/iTalkFrame.h"
#include "platform/ProgramPaths.h"
#include "platform/SettingsFile.h"

namespace R7Testing {

namespace Sim = Halvo::Simulator;

namespace {

// Builds one log item stamped 2009-06-14 at hour:minute:05, with altitude, value22 and value24
// derived from the minute so each item of a log differs; minute 3 gives altitude -9, value22 303
// and value24 65003.
Sim::LogItem Item(int hour, int minute, std::int32_t latitude, std::int32_t longitude) {
  Sim::LogItem item;
  item.time = Sim::UnitTime{2009, 6, 14, hour, minute, 5};
  item.latitude = latitude;
  item.longitude = longitude;
  item.altitude = static_cast<std::int16_t>(-12 + minute);
  item.value22 = static_cast<std::int16_t>(300 + minute);
  item.value24 = static_cast<std::uint16_t>(65000 + minute);
  return item;
}

// Fills only the identity fields of a log, so its summary, items and memory points keep their
// defaults until the caller adds them.
Sim::StoredLog MakeLog(unsigned slot, unsigned id, const char* name, Sim::UnitTime start,
                       std::uint16_t firstItem) {
  Sim::StoredLog log;
  log.slot = slot;
  log.id = id;
  log.name = name;
  log.start = start;
  log.firstItem = firstItem;
  return log;
}

// Log in slot 3 with id 11 and 20 items at 07:00 to 07:19; latitude rises by one and longitude
// falls by one from item to item.
Sim::StoredLog MorningLog() {
  Sim::StoredLog log = MakeLog(3, 11, "MORNING", {2009, 6, 14, 7, 0, 5}, 100);
  log.summary.duration = 3600;
  log.summary.distance = 12345;
  log.summary.minAltitude = -12;
  for (int i = 0; i < 20; ++i) {
    log.items.push_back(Item(7, i, 1900844 + i, 85000000 - i));
  }
  // Item 5 is flagged as having no position, so one item in the middle of the log lacks a
  // position.
  log.items[5].flags = Sim::LogItem::kNoPosition;
  return log;
}

// Log in slot 7 with three items at 23:00 to 23:02 at negative coordinates, plus one memory point
// that the summary's marker announces.
Sim::StoredLog EveningLog() {
  Sim::StoredLog log = MakeLog(7, 12, "EVENING", {2009, 6, 14, 23, 0, 0}, 120);
  log.summary.memPointMarker = 1;
  for (int i = 0; i < 3; ++i) {
    log.items.push_back(Item(23, i, -338000000 + i, -700000000 + i));
  }
  Sim::MemPoint mark;
  // The memory point takes item 1's own time, so the mark and the item it names agree.
  mark.time = log.items[1].time;
  mark.item = 1;
  log.memPoints.push_back(mark);
  return log;
}

// Log in slot 12 with no items and a start in another year.
Sim::StoredLog EmptyLog() {
  return MakeLog(12, 13, "EMPTY", {2010, 1, 2, 3, 4, 5}, 123);
}

Sim::Waypoint MakeWaypoint(std::uint16_t id, const char* name, std::int32_t latitude,
                           std::int32_t longitude, std::int16_t value) {
  Sim::Waypoint waypoint;
  waypoint.id = id;
  waypoint.name = name;
  waypoint.latitude = latitude;
  waypoint.longitude = longitude;
  waypoint.value = value;
  return waypoint;
}

Sim::Route MakeRoute(std::uint16_t id, const char* name, std::vector<std::uint16_t> waypoints) {
  Sim::Route route;
  route.id = id;
  route.name = name;
  route.waypoints = std::move(waypoints);
  return route;
}

// Each call opens the settings file at the running program's settings path, so UseUnitOnPort and
// ForcePort each write through an instance of their own.
Halvo::Platform::SettingsFile TestSettings() {
  return Halvo::Platform::SettingsFile(
      Halvo::Platform::ProgramPaths::ForRunningProgram().SettingsFile());
}

}  // namespace

Sim::Scenario GappedIndexUnit() {
  Sim::Scenario scenario;
  scenario.model = 93;
  scenario.serial = {5, 18, 0, 99};
  scenario.logs = {MorningLog(), EveningLog(), EmptyLog()};
  // Only the first four of the 25 entries are given and the rest are zero, so entry 2 is an empty
  // entry between used slots.
  scenario.indexTable = std::array<std::uint8_t, 25>{3, 7, 0, 12};
  scenario.settings.block1[0] = 0x11;   // address 6
  scenario.settings.block1[10] = 0xF0;  // address 16
  // Routes name waypoints by these ids 1 to 3; route 5 has a single waypoint and route 6 has none.
  scenario.waypoints = {MakeWaypoint(1, "HUT", 463000000, 72000000, -2),
                        MakeWaypoint(2, "PASS", 463100000, 72100000, 2500),
                        MakeWaypoint(3, "LAKE", 463200000, 72200000, 1800)};
  scenario.routes = {MakeRoute(4, "ALPS TOUR", {1, 2, 3}), MakeRoute(5, "SHORT", {3}),
                     MakeRoute(6, "EMPTY", {})};
  return scenario;
}

void UseUnitOnPort(const std::string& devicePath, int port) {
  auto settings = TestSettings();
  // The file is deleted before anything is written, so no key from an earlier test survives next
  // to the port name and the forced port.
  std::filesystem::remove(settings.Path());
  settings.WriteString("Port Names", "COM" + std::to_string(port), devicePath);
  ForcePort(port);
}

void ForcePort(int port) {
  TestSettings().WriteInteger("Port Settings", "ForcePortNr", port);
}

// The assembler gets the scenario's checksum option, so it splits requests by the same rule the
// simulated unit checks them with.
TFilteredUnit::TFilteredUnit(const Sim::Scenario& scenario, Filter filter)
    : m_unit(scenario), m_assembler(scenario.csp.dataOnlyChecksum), m_filter(std::move(filter)) {}

// Stop is signalled before the join. Serve tests the flag on each loop, and poll wakes on the stop
// descriptor or after at most 100 ms, so the join returns.
TFilteredUnit::~TFilteredUnit() {
  m_stop.Signal();
  if (m_thread.joinable()) {
    m_thread.join();
  }
}

// Both the pty and the eventfd must be usable before the thread starts; when the pty is fine the
// failure is the eventfd's, otherwise the pty's own error text is returned.
bool TFilteredUnit::Start(std::string& error) {
  if (!m_line.Valid() || !m_stop.Valid()) {
    error = m_line.Valid() ? "eventfd failed" : m_line.Error();
    return false;
  }
  m_thread = std::thread([this] { Serve(); });
  return true;
}

void TFilteredUnit::Serve() {
  std::array<std::uint8_t, 4096> buffer{};
  while (!m_stop.Signalled()) {
    std::array<pollfd, 2> fds{pollfd{m_line.Fd(), POLLIN, 0}, pollfd{m_stop.Fd(), POLLIN, 0}};
    if (::poll(fds.data(), fds.size(), 100) < 0 && errno != EINTR) {
      return;
    }
    // The read is tried after each poll whether or not data arrived; a result of zero or less goes
    // back to the stop check.
    const ssize_t n = ::read(m_line.Fd(), buffer.data(), buffer.size());
    if (n <= 0) {
      if (n < 0 && errno != EAGAIN && errno != EINTR) {
        ::usleep(10000);  // nobody has the line open yet
      }
      continue;
    }
    m_assembler.Add(buffer.data(), static_cast<std::size_t>(n));
    // One read may hold several requests or only part of one, so every complete package is taken
    // before reading again; a request without a reply writes nothing.
    while (auto package = m_assembler.Next()) {
      if (auto reply = m_unit.Respond(*package)) {
        m_line.Write(Filtered(reply->bytes));
      }
    }
  }
}

// Replies that do not parse as iTalk, or carry no answer record, go out unchanged. Otherwise the
// filter may edit or resize the data, and the package is rebuilt with the same id, message type,
// source and destination; if the rebuild fails, the original bytes are sent.
std::vector<std::uint8_t> TFilteredUnit::Filtered(const std::vector<std::uint8_t>& package) {
  iTalkFrame frame;
  iTalkData answer;
  if (!frame.PurgePackage(package.data(), static_cast<int>(package.size())) ||
      !frame.GetiTalkData(answer)) {
    return package;
  }
  // The data is copied into a vector so that the filter can change its length.
  std::vector<std::uint8_t> data(answer.Data, answer.Data + answer.Datalen);
  m_filter(frame.Command(), data);
  iTalkFrame changed;
  std::vector<std::uint8_t> bytes;
  if (!changed.SetITalkData(frame.PackageID(), frame.MsgType(), frame.Source(), frame.Dest(),
                            data.data(), static_cast<std::int32_t>(data.size())) ||
      !changed.GetPackage(bytes)) {
    return package;
  }
  return bytes;
}

}  // namespace R7Testing
