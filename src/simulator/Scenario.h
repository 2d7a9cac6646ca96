// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "simulator/UnitContent.h"

namespace Halvo::Simulator {

// How the unit reads CSP memory packages; the R7 family takes addresses most significant
// byte first and checks the XOR over the whole package.
struct CspOptions {
  bool addressMsbFirst = true;
  bool dataOnlyChecksum = false;
};

// Answers a real unit may give where the protocol leaves room; each one is right. By
// default the unit answers the narrowest way.
struct AnswerVariants {
  // Waypoint, route and route-point writes (0x29, 0x2B, 0x2A) answer with the stored record
  // as the unit reads it back (the new id in word 0) instead of the id or status alone.
  bool recordsToRouteWrites = false;
  // A memory write carried in iTalk answers the success status 80 00 instead of the CSP
  // package that repeats the address and count.
  bool statusToMemoryWrites = false;
  // Memory answers carry another command byte than the request's (its high bit flipped).
  bool otherMemoryCommand = false;
};

struct UnitSettings {
  std::array<std::uint8_t, 14> block1{};  // memory 6..19
  std::array<std::uint8_t, 10> block2{};  // memory 70..79; 78 is the UTC offset in quarters
  std::array<std::uint8_t, 14> block3{};  // memory 108..121
};

struct MemoryPatch {
  std::uint32_t address = 0;
  std::vector<std::uint8_t> bytes;
};

// The model code an R7 reports: the simulated unit is one unless its scenario says otherwise.
inline constexpr std::uint8_t kR7Model = 93;

// Everything a simulated unit holds when it starts. Usually loaded from a JSON file
// (see LoadScenarioFile for the format); tests may also build one in code.
struct Scenario {
  std::string description;
  std::uint8_t model = kR7Model;
  std::array<std::uint8_t, 4> serial{5, 18, 0, 99};
  CspOptions csp;
  UnitSettings settings;
  UnitLimits limits;
  int compactionMs = 0;  // how long a memory compaction keeps the unit busy
  std::vector<StoredLog> logs;
  // The log header index table as stored; unset means the logs' slots in order.
  std::optional<std::array<std::uint8_t, 25>> indexTable;
  std::vector<Waypoint> waypoints;
  std::vector<Route> routes;
  std::vector<MemoryPatch> memory;  // written last, over everything else
  AnswerVariants answers;
};

struct ScenarioResult {
  std::optional<Scenario> scenario;
  std::string error;  // what is wrong and where, when scenario is empty
};

// Parses a scenario. Every value is checked: a wrong type, an out-of-range number, a
// duplicate slot or id, or a route that names an unknown waypoint is an error that names
// the place ("logs[1].points[17]: latitude out of range").
//
// Format (all keys optional unless noted):
//   description   text
//   model         model byte, 0..255 (or -128..-1)
//   serial        "05180099" (four two-digit groups) or [5, 18, 0, 99]
//   csp           {"addressMsbFirst": true, "dataOnlyChecksum": false}
//   settings      {"utcOffsetQuarters": -8..., "block1": [14 bytes], "block2": [10],
//                  "block3": [14]}
//   limits        {"routes": <=100, "waypoints": n, "routePoints": <=50}
//   compactionMs  milliseconds a memory compaction takes
//   logs          [{"slot": 1..25, "id": 1..255, "name": text, "start": "2009-06-14 07:12:05"
//                   (required, UTC: the base of the points' times), "headerStart": time
//                   (the header's start when the unit writes another one, e.g. its local
//                   time), "firstItem": n, "summary": {...}, "points": [...],
//                   "memPoints": [{"item": i}]}]
//                 A point is [t, lat, lon, alt, value22, value24] or
//                 {"t":, "lat":, "lon":, "alt":, "value22":, "value24":, "flags":}; t is
//                 seconds after start or a time text; lat/lon in degrees, null for a point
//                 without a fix. The summary (duration, distance, ascent, descent,
//                 maxAltitude, minAltitude, avgSpeed, maxSpeed, byte7, word12,
//                 memPointMarker) is computed from the points; given keys override.
//   indexTable    up to 25 slot numbers, as the unit's table holds them
//   waypoints     [{"id":, "name":, "lat":, "lon":, "value":}]
//   routes        [{"id":, "name":, "waypoints": [ids], "alarmPoints": n}]
//   memory        [{"address": n, "bytes": [..]}]
ScenarioResult ParseScenario(std::string_view json);
ScenarioResult LoadScenarioFile(const std::string& path);

// The scenario that ships with r7sim: several realistic logs (one of several thousand
// points), routes, waypoints and settings.
std::string_view SampleScenarioText();
ScenarioResult LoadSampleScenario();

}  // namespace Halvo::Simulator
