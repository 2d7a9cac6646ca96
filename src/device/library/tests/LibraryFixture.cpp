// SPDX-License-Identifier: LGPL-3.0-or-later
#include "device/library/tests/LibraryFixture.h"

#include <fstream>
#include <sstream>

#include "platform/ProgramPaths.h"

namespace R7Testing {

void LibraryTest::SetUp() {
  ASSERT_EQ(lib.Error(), "");
  // The trace is on only while the file exists, so removing it leaves each test with the trace off
  // until StartTrace.
  std::filesystem::remove(TraceFile());
  StartUnit(GappedIndexUnit());
  // The library is one shared instance across tests, so a callback set by an earlier test is
  // cleared.
  lib.SetCallBack(nullptr);
}

void LibraryTest::StartUnit(const Halvo::Simulator::Scenario& scenario) {
  lib.ClosePort();
  // The old server is destroyed before the new one is made, so two simulated units never run at
  // once.
  server.reset();
  server =
      std::make_unique<Halvo::Simulator::UnitServer>(scenario, Halvo::Simulator::ServerOptions{});
  std::string error;
  ASSERT_TRUE(server->Start(error)) << error;
  UseUnitOnPort(server->DevicePath());
}

void LibraryTest::TearDown() {
  lib.ClosePort();
  std::filesystem::remove(TraceFile());
}

std::filesystem::path LibraryTest::TraceFile() {
  return Halvo::Platform::ProgramPaths::ForRunningProgram().ProgramFolder() / "r7debug.log";
}

std::string LibraryTest::ReadTrace() {
  std::ifstream in(TraceFile(), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void LibraryTest::StartTrace() {
  // Opening with ofstream truncates any existing file, so the trace starts empty.
  std::ofstream(TraceFile()).flush();
}

void LibraryTest::SetUnitByte(std::uint32_t address, std::uint8_t value) {
  server->WithUnit(
      [&](Halvo::Simulator::SimulatedUnit& unit) { return unit.Memory().SetByte(address, value); });
}

std::size_t LibraryTest::WaypointsOnUnit() {
  return server->WithUnit(
      [](Halvo::Simulator::SimulatedUnit& unit) { return unit.Routes().Waypoints().size(); });
}

void FilteredUnitTest::SetUp() {
  ASSERT_EQ(lib.Error(), "");
  unit = std::make_unique<TFilteredUnit>(
      GappedIndexUnit(),
      [this](std::uint8_t command, std::vector<std::uint8_t>& data) { Rewrite(command, data); });
  std::string error;
  ASSERT_TRUE(unit->Start(error)) << error;
  UseUnitOnPort(unit->DevicePath());
  // Closing makes the first call of the test search for the filtered unit.
  lib.ClosePort();
  lib.SetCallBack(nullptr);
}

void FilteredUnitTest::TearDown() {
  // The port is closed before the unit goes away, while its line still exists.
  lib.ClosePort();
  unit.reset();
}

}  // namespace R7Testing
