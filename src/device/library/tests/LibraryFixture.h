// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "device/commands/testing/TestUnit.h"
#include "device/library/tests/LoadedLibrary.h"
#include "simulator/UnitServer.h"

namespace R7Testing {

// The loaded library and a simulated unit on a pseudo-terminal named COM200 in the test
// program's settings file; the library's port is closed before and after each test, so
// that every test starts with a search.
class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // "r7debug.log" beside the test program (the library's host).
  static std::filesystem::path TraceFile();
  // The trace written so far; empty when there is no file.
  static std::string ReadTrace();
  // Creates an empty trace file, which switches the trace on.
  static void StartTrace();

  // Replaces the unit with one serving `scenario`; the library's port is closed.
  void StartUnit(const Halvo::Simulator::Scenario& scenario);
  void SetUnitByte(std::uint32_t address, std::uint8_t value);
  // Waypoints the unit holds, deleted ones included until a compaction.
  std::size_t WaypointsOnUnit();
  unsigned Requests() { return server->Stats().requests; }

  TLoadedLibrary& lib = TLoadedLibrary::Get();
  std::unique_ptr<Halvo::Simulator::UnitServer> server;
};

// The loaded library and a unit whose answers pass through Rewrite before they go on the
// line: a unit that answers what it should not.
class FilteredUnitTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  virtual void Rewrite(std::uint8_t command, std::vector<std::uint8_t>& data) = 0;

  TLoadedLibrary& lib = TLoadedLibrary::Get();
  std::unique_ptr<TFilteredUnit> unit;
};

}  // namespace R7Testing
