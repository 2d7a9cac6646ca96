// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "simulator/RequestAssembler.h"
#include "simulator/Scenario.h"
#include "simulator/SimulatedUnit.h"
#include "simulator/WakeUp.h"
#include "testing/PtyPeer.h"

namespace R7Testing {

// The COM number under which the tests name the simulated unit's line.
inline constexpr int kUnitPort = 200;
// A COM number that names no device.
inline constexpr int kMissingPort = 201;

// The unit the device tests talk to: three logs in slots 3, 7 and 12 with a gap in the index
// table (3, 7, 0, 12), the first of 20 items, the second of 3 items with a memory point, the
// third without items; three routes over three waypoints; serial 05 12 00 63, model 93.
// Named for the gap: the logs are counted and read past the empty index entry.
Halvo::Simulator::Scenario GappedIndexUnit();

// Names COM<port> in the running test program's settings file after a device path and
// forces the search to that port ("ForcePortNr"); other keys are removed.
void UseUnitOnPort(const std::string& devicePath, int port = kUnitPort);
// Changes the forced port only (the "Port Names" stay).
void ForcePort(int port);

// A simulated unit whose answers pass through a filter before they go on the line, to act
// out a unit that answers what it should not. Served by a thread of its own.
class TFilteredUnit {
 public:
  // Gets the command and the data of each iTalk answer and may change the data.
  using Filter = std::function<void(std::uint8_t command, std::vector<std::uint8_t>& data)>;

  TFilteredUnit(const Halvo::Simulator::Scenario& scenario, Filter filter);
  ~TFilteredUnit();
  TFilteredUnit(const TFilteredUnit&) = delete;
  TFilteredUnit& operator=(const TFilteredUnit&) = delete;

  bool Start(std::string& error);
  const std::string& DevicePath() const { return m_line.Path(); }

 private:
  void Serve();
  std::vector<std::uint8_t> Filtered(const std::vector<std::uint8_t>& package);

  Halvo::Simulator::SimulatedUnit m_unit;
  Halvo::Simulator::RequestAssembler m_assembler;
  Filter m_filter;
  Halvo::Testing::PtyPeer m_line;
  Halvo::Simulator::WakeUp m_stop;
  std::thread m_thread;
};

}  // namespace R7Testing
