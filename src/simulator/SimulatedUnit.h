// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "device/frames/CSPFrame.h"
#include "device/frames/iTalkFrame.h"
#include "simulator/CommandTable.h"
#include "simulator/CspMemoryService.h"
#include "simulator/Scenario.h"
#include "simulator/UnitMemory.h"

namespace Halvo::Simulator {

// A complete, valid package as it came over the line: an iTalk package, or a bare CSP
// package (the older units' way, without iTalk around it).
using ReceivedPackage = std::variant<iTalkFrame, TCSPFrame>;

// What the unit sends back: the wire bytes, after being busy for busyMs.
struct UnitReply {
  std::vector<std::uint8_t> bytes;
  int busyMs = 0;
};

// The simulated wrist unit without any line: its memory, logs, routes and waypoints, and
// the rules by which it answers a package.
//  - iTalk command 0xF3 carries a CSP memory package; the answer carries the CSP answer,
//    with package id 0. A CSP package the unit cannot carry out answers status 0x8014.
//  - Any other iTalk command is answered with the same command and the negated package id.
//  - A bare CSP package is answered with a bare CSP package, or not at all when it is bad.
class SimulatedUnit {
 public:
  explicit SimulatedUnit(const Scenario& scenario);
  SimulatedUnit(const SimulatedUnit&) = delete;
  SimulatedUnit& operator=(const SimulatedUnit&) = delete;

  std::optional<UnitReply> Respond(const ReceivedPackage& package);
  // The error status 0x80NN as the unit would answer it to an iTalk request (a carried CSP
  // package gets it with package id 0); nothing for a bare CSP package, which has no status.
  static std::optional<std::vector<std::uint8_t>> StatusAnswer(const ReceivedPackage& package,
                                                               std::uint8_t code);

  const CspOptions& Csp() const { return csp_.Options(); }
  UnitMemory& Memory() { return memory_; }
  const UnitMemory& Memory() const { return memory_; }
  const RouteStore& Routes() const { return routes_; }
  const std::vector<StoredLog>& Logs() const { return logs_; }

 private:
  std::optional<UnitReply> RespondItalk(const iTalkFrame& request);
  std::vector<std::uint8_t> CarriedCsp(const iTalkFrame& request);
  void LayOutMemory(const Scenario& scenario);
  void WriteLogHeader(const StoredLog& log);
  void WriteMemPoints();

  UnitMemory memory_;
  std::vector<StoredLog> logs_;
  RouteStore routes_;
  CspMemoryService csp_;
  CommandTable commands_;
};

}  // namespace Halvo::Simulator
