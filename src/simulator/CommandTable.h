// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include "simulator/Scenario.h"
#include "simulator/UnitContent.h"
#include "simulator/UnitMemory.h"

namespace Halvo::Simulator {

// The answer to one iTalk command: its data, and how long the unit is busy before it
// starts sending it.
struct CommandReply {
  std::vector<std::uint8_t> data;
  int busyMs = 0;

  static CommandReply Status(UnitStatus status);
};

// The unit's iTalk commands for logs, routes and waypoints. Requests and answers are
// records of big-endian words (see WireWords.h). Formats, as the unit implements them:
//
//   0x21 waypoint list   req: w0, w1 ignored, w2 route id      ans: route id, n, 0, n ids
//   0x22 route list      req: ignored                          ans: 0, n, n ids
//   0x23 waypoint        req: id    ans (56): id, name (20), 0, lat, lon (32-bit each),
//                                             value (signed), 22 zero bytes
//   0x24 route info      req: id    ans (26): id, name (20), waypoint count, alarm points
//   0x26 delete route    req: id    ans: status      0x27 delete waypoint: the same
//   0x29 add waypoint    req: a 56-byte waypoint as 0x23 answers it    ans: new id
//   0x2A set route point req: route id, waypoint id, position (1 = first)   ans: status
//   0x2B add route       req: 26 bytes as 0x24 answers them (only the name counts)
//                        ans: new id
//   0x2C compact memory  req: none    ans: status, after the unit's compaction time
//   0x42 log info        req: log id  ans (26): id, name (20), item count, first item
//   0x47 log items       req: first item, count, log id
//                        ans: log id, n, n items of 30 bytes (n <= 8, only the log's own)
//
// A failure answers the status word 0x80nn; a command that only acts answers 0x8000.
// With AnswerVariants::recordsToRouteWrites, 0x29 and 0x2B answer the new record as 0x23
// and 0x24 would, and 0x2A repeats its request.
class CommandTable {
 public:
  static constexpr std::uint8_t kCspCarrier = 0xF3;
  static constexpr std::size_t kMaxItemsPerAnswer = 8;

  CommandTable(std::vector<StoredLog>& logs, RouteStore& routes, UnitMemory& memory,
               int compactionMs, AnswerVariants variants = {})
      : logs_(logs),
        routes_(routes),
        memory_(memory),
        compactionMs_(compactionMs),
        variants_(variants) {}

  CommandReply Execute(std::uint8_t command, const std::vector<std::uint8_t>& request);

 private:
  CommandReply WaypointList(const std::vector<std::uint8_t>& request);
  CommandReply RouteList(const std::vector<std::uint8_t>& request);
  CommandReply GetWaypoint(const std::vector<std::uint8_t>& request);
  CommandReply RouteInfo(const std::vector<std::uint8_t>& request);
  CommandReply DeleteRoute(const std::vector<std::uint8_t>& request);
  CommandReply DeleteWaypoint(const std::vector<std::uint8_t>& request);
  CommandReply AddWaypoint(const std::vector<std::uint8_t>& request);
  CommandReply SetRoutePoint(const std::vector<std::uint8_t>& request);
  CommandReply AddRoute(const std::vector<std::uint8_t>& request);
  CommandReply Compact(const std::vector<std::uint8_t>& request);
  CommandReply LogInfo(const std::vector<std::uint8_t>& request);
  CommandReply LogItems(const std::vector<std::uint8_t>& request);

  const StoredLog* FindLog(unsigned id) const;

  std::vector<StoredLog>& logs_;
  RouteStore& routes_;
  UnitMemory& memory_;
  int compactionMs_;
  AnswerVariants variants_;
};

}  // namespace Halvo::Simulator
