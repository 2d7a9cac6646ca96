// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "simulator/Scenario.h"
#include "simulator/SimulatedUnit.h"
#include "simulator/UnitMemory.h"

namespace Halvo::Simulator {
namespace {

// A parse error is recorded as a test failure, and an empty Scenario comes back so the caller's
// checks still run.
Scenario Parse(const std::string& json) {
  ScenarioResult result = ParseScenario(json);
  EXPECT_TRUE(result.scenario.has_value()) << result.error;
  return result.scenario.value_or(Scenario{});
}

TEST(SampleScenario, HoldsSeveralRealisticLogsRoutesAndWaypoints) {
  const ScenarioResult result = LoadSampleScenario();
  ASSERT_TRUE(result.scenario.has_value()) << result.error;
  const Scenario& s = *result.scenario;
  EXPECT_EQ(s.model, 93);
  EXPECT_EQ(s.serial, (std::array<std::uint8_t, 4>{5, 18, 0, 99}));
  // Byte 8 of settings block 2 holds the UTC offset in quarter hours as a signed byte, so the
  // sample's 8 is two hours.
  EXPECT_EQ(static_cast<std::int8_t>(s.settings.block2[8]), 8);
  ASSERT_GE(s.logs.size(), 4u);
  ASSERT_LE(s.logs.size(), 25u);
  EXPECT_TRUE(std::any_of(s.logs.begin(), s.logs.end(),
                          [](const StoredLog& l) { return l.items.size() >= 3000; }));
  EXPECT_GE(s.routes.size(), 2u);
  EXPECT_GE(s.waypoints.size(), 4u);

  std::size_t nextItem = 0;
  for (const StoredLog& log : s.logs) {
    SCOPED_TRACE(log.name);
    // All logs share one item store: each log's items start where the previous log's items end.
    EXPECT_EQ(log.firstItem, nextItem);  // one item store, logs one after the other
    nextItem += log.items.size();
    EXPECT_GT(log.summary.distance, 500u);
    EXPECT_GT(log.summary.duration, 600u);
    EXPECT_GE(log.summary.maxAltitude, log.summary.minAltitude);
    // The summary's memPointMarker equals the log's count of memory points.
    EXPECT_EQ(log.summary.memPointMarker, log.memPoints.size());
    EXPECT_EQ(log.items.front().time, log.start);
    // Walking, running and riding speeds, in 0.1 km/h.
    EXPECT_GT(log.summary.avgSpeed, 20);
    EXPECT_LT(log.summary.avgSpeed, 400);
  }
  // All items together must fit the item store, whose numbers end at 65535.
  EXPECT_LT(nextItem, 65536u);
  const bool someWithoutFix = std::any_of(s.logs.begin(), s.logs.end(), [](const StoredLog& l) {
    return std::any_of(l.items.begin(), l.items.end(),
                       [](const LogItem& i) { return !i.HasPosition(); });
  });
  EXPECT_TRUE(someWithoutFix);
}

TEST(Scenario, EmptyDocumentIsAnEmptyUnitWithDefaults) {
  const Scenario s = Parse("{}");
  EXPECT_EQ(s.model, 93);
  EXPECT_TRUE(s.logs.empty());
  EXPECT_TRUE(s.csp.addressMsbFirst);
  EXPECT_FALSE(s.csp.dataOnlyChecksum);
}

// Points come as arrays [t, lat, lon, alt, value22, value24] or as objects. t is either seconds
// after the log start or a full time. The model -3 is stored as its byte 0xFD.
TEST(Scenario, PointsInBothFormsAndTheComputedSummary) {
  const Scenario s = Parse(R"({
    "serial": [1, 2, 3, 200], "model": -3,
    "logs": [
      {"start": "2009-12-31 23:59:30", "name": "A",
       "points": [[0, 47.0, 8.0, 100, 7, 60],
                  {"t": 30, "lat": null, "lon": null, "alt": 90},
                  {"t": "2010-01-01 00:00:30", "lat": 47.001, "lon": 8.0, "alt": 130}]},
      {"slot": 9, "id": 40, "start": "2009-01-01 00:00:00", "points": [[0, 1, 2]],
       "summary": {"distance": 5, "maxSpeed": 65535}}
    ]})");
  EXPECT_EQ(s.serial, (std::array<std::uint8_t, 4>{1, 2, 3, 200}));
  EXPECT_EQ(s.model, 0xFD);
  ASSERT_EQ(s.logs.size(), 2u);
  const StoredLog& a = s.logs[0];
  // A first log given no slot or id gets 1 for both.
  EXPECT_EQ(a.slot, 1u);
  EXPECT_EQ(a.id, 1u);
  ASSERT_EQ(a.items.size(), 3u);
  EXPECT_EQ(a.items[0].latitude, 470000000);
  EXPECT_EQ(a.items[0].value22, 7);
  EXPECT_EQ(a.items[0].value24, 60);
  EXPECT_FALSE(a.items[1].HasPosition());
  // 30 s after 2009-12-31 23:59:30 crosses into the new year.
  EXPECT_EQ(a.items[1].time, (UnitTime{2010, 1, 1, 0, 0, 0}));
  EXPECT_EQ(a.items[2].time, (UnitTime{2010, 1, 1, 0, 0, 30}));
  // 0.001 degree of latitude is 111.2 m, covered in 60 s: 6.7 km/h. The point without a
  // fix counts for neither distance nor altitude.
  EXPECT_EQ(a.summary.duration, 60u);
  EXPECT_EQ(a.summary.distance, 111u);
  EXPECT_EQ(a.summary.avgSpeed, 67);
  EXPECT_EQ(a.summary.maxSpeed, 67);
  // Ascent runs from 100 m to 130 m. The 90 m of the point without a fix is left out, so the
  // minimum stays 100.
  EXPECT_EQ(a.summary.ascent, 30);
  EXPECT_EQ(a.summary.descent, 0);
  EXPECT_EQ(a.summary.maxAltitude, 130);
  EXPECT_EQ(a.summary.minAltitude, 100);

  // Its items follow the first log's three, so it starts at item 3. Summary values given in the
  // file are kept instead of computed ones.
  const StoredLog& b = s.logs[1];
  EXPECT_EQ(b.slot, 9u);
  EXPECT_EQ(b.id, 40u);
  EXPECT_EQ(b.firstItem, 3);
  EXPECT_EQ(b.summary.distance, 5u);
  EXPECT_EQ(b.summary.maxSpeed, 65535);
}

// The given index table is written as is, with its remaining entries zero. An offset of -6
// quarters lands at byte 78 as 0xFA, block 3 starts at byte 108, and the patch byte -1 is stored
// as 255.
TEST(Scenario, LaysOutMemoryWithTheGivenIndexTableAndPatches) {
  const Scenario s = Parse(R"({
    "settings": {"utcOffsetQuarters": -6, "block3": [9, 8]},
    "logs": [{"slot": 3, "start": "2009-01-01 00:00:00",
              "points": [[0, 1, 1], [10, 1.001, 1], [20, 1.002, 1]],
              "memPoints": [{"item": 2}]}],
    "indexTable": [3, 0, 7],
    "memory": [{"address": 200, "bytes": [1, 255, -1]}]})");
  const SimulatedUnit unit(s);
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(unit.Memory().Read(MemoryMap::kLogIndexTable, 4, bytes));
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{3, 0, 7, 0}));
  EXPECT_EQ(unit.Memory().Byte(78), 0xFA);
  EXPECT_EQ(unit.Memory().Byte(108), 9);
  EXPECT_EQ(unit.Memory().Byte(109), 8);
  ASSERT_TRUE(unit.Memory().Read(200, 3, bytes));
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 255, 255}));
  EXPECT_EQ(unit.Memory().Byte(MemoryMap::LogHeaderAddress(3) + 24), 1);  // memory points
  EXPECT_EQ(unit.Memory().Byte(MemoryMap::kMemPointCount), 1);
  // A memory point record is 24 bytes. It holds the log id, the year less 2000 and the date, and
  // the time. Then come the item number as a 32-bit little-endian value, and latitude and
  // longitude as little-endian degrees times 10^7. Item 2 is 20 s after the start, and 1.002
  // degrees is 10020000, hex 0098E4A0.
  ASSERT_TRUE(unit.Memory().Read(MemoryMap::kMemPoints, 24, bytes));
  const std::vector<std::uint8_t> record = {3,    9,    1,    1,
                                            0,    0,    20,   0,  // log id 3, 2009-01-01 00:00:20
                                            2,    0,    0,    0,  // item 2
                                            0xA0, 0xE4, 0x98, 0x00,  // 1.002 degrees
                                            0x80, 0x96, 0x98, 0x00,  // 1 degree
                                            0,    0,    0,    0};
  EXPECT_EQ(bytes, record);
}

TEST(Scenario, ErrorsNameThePlaceAndTheFault) {
  // Builds 26 logs, one more than the 25 slots.
  const std::string manyLogs = [] {
    std::string logs;
    for (int i = 0; i < 26; ++i) {
      logs += std::string(i ? "," : "") + R"({"slot": 1, "start": "2009-01-01 00:00:00"})";
    }
    return R"({"logs": [)" + logs + "]}";
  }();
  // Each error names its place as a path such as logs[0].points[0][1], then the fault. 2009-02-30
  // and any year before 2000 are not accepted as times. The patch at 262143 is at the last
  // address, so only one of its two bytes fits.
  const struct {
    std::string json;
    std::string error;
  } cases[] = {
      {"{\"model\": ", "not valid JSON"},
      {R"([1, 2])", "scenario: expected an object"},
      {R"({"modle": 1})", "scenario: unknown key \"modle\""},
      {R"({"model": 300})", "model: out of range"},
      {R"({"model": "93"})", "model: expected an integer"},
      {R"({"serial": "1234"})", "serial: expected eight digits or four bytes"},
      {R"({"serial": [1, 2, 3]})", "serial: expected four bytes"},
      {R"({"settings": {"block2": [1,2,3,4,5,6,7,8,9,10,11]}})",
       "settings.block2: more than 10 entries"},
      {R"({"limits": {"routes": 101}})", "limits.routes: out of range"},
      {R"({"logs": [{"points": []}]})", "logs[0]: missing \"start\""},
      {R"({"logs": [{"start": "2009-02-30 00:00:00"}]})", "logs[0].start: expected a time"},
      {R"({"logs": [{"start": "1999-12-31 00:00:00"}]})", "logs[0].start: expected a time"},
      {R"({"logs": [{"start": "2009-01-01 00:00:00", "points": [[0, 91, 0]]}]})",
       "logs[0].points[0][1]: coordinate out of range"},
      {R"({"logs": [{"start": "2009-01-01 00:00:00", "points": [[0, 1]]}]})",
       "logs[0].points[0]: expected [t, lat, lon"},
      {R"({"logs": [{"start": "2009-01-01 00:00:00", "points": [[-1, 1, 1]]}]})",
       "logs[0].points[0][0]: out of range"},
      {R"({"logs": [{"start": "2009-01-01 00:00:00", "points": [{"t": 0, "lat": 1}]}]})",
       "logs[0].points[0]: missing \"lon\""},
      {R"({"logs": [{"slot": 26, "start": "2009-01-01 00:00:00"}]})",
       "logs[0].slot: out of range 1..25"},
      {R"({"logs": [{"start": "2009-01-01 00:00:00"}, {"slot": 1, "start": "2009-01-01 00:00:00"}]})",
       "logs[1]: slot 1 used twice"},
      {R"({"logs": [{"id": 4, "start": "2009-01-01 00:00:00"}, {"id": 4, "start": "2009-01-01 00:00:00"}]})",
       "logs[1]: id 4 used twice"},
      {manyLogs, "logs: more than 25 entries"},
      {R"({"logs": [{"start": "2009-01-01 00:00:00", "firstItem": 65535,
                     "points": [[0, 1, 1], [1, 1, 1]]}]})",
       "logs[0]: points run past the unit's item store"},
      {R"({"logs": [{"start": "2009-01-01 00:00:00", "points": [[0, 1, 1], [1, 1, 1]]},
                    {"start": "2009-01-01 00:00:00", "firstItem": 1, "points": [[0, 1, 1]]}]})",
       "logs[1]: points overlap another log's"},
      {R"({"logs": [{"start": "2009-01-01 00:00:00", "points": [[0, 1, 1]],
                     "memPoints": [{"item": 1}]}]})",
       "logs[0].memPoints[0].item: no such point in this log"},
      {R"({"logs": [{"start": "2009-01-01 00:00:00", "summary": {"ascent": -1}}]})",
       "logs[0].summary.ascent: out of range"},
      {R"({"waypoints": [{"name": "A\u0001", "lat": 0, "lon": 0}]})",
       "waypoints[0].name: names hold at most 20 printable ASCII characters"},
      {R"({"waypoints": [{"name": "A", "lat": 0, "lon": 0}, {"id": 1, "name": "B", "lat": 0, "lon": 0}]})",
       "waypoints[1]: id 1 used twice"},
      {R"({"routes": [{"name": "R", "waypoints": [4]}]})",
       "routes[0].waypoints[0]: no waypoint with id 4"},
      {R"({"limits": {"routes": 1}, "routes": [{"name": "R", "waypoints": []}, {"name": "S", "waypoints": []}]})",
       "routes: more than 1 entries"},
      {R"({"memory": [{"address": 262143, "bytes": [1, 2]}]})",
       "memory[0].bytes: more than 1 entries"},
  };
  for (const auto& c : cases) {
    const ScenarioResult result = ParseScenario(c.json);
    EXPECT_FALSE(result.scenario.has_value()) << c.json;
    // Only a substring is checked, since some messages go on with more detail.
    EXPECT_NE(result.error.find(c.error), std::string::npos)
        << "wanted \"" << c.error << "\", got \"" << result.error << "\"";
  }
}

// File errors put the path in front of the scenario error, whose full text gives the accepted time
// format and years.
TEST(Scenario, FileErrorsNameTheFile) {
  const ScenarioResult missing = LoadScenarioFile("/nonexistent/unit.json");
  EXPECT_EQ(missing.error, "/nonexistent/unit.json: cannot be opened");

  const std::string path = ::testing::TempDir() + "r7sim-scenario-test.json";
  {
    std::ofstream file(path);
    file << R"({"logs": [{"start": "yesterday"}]})";
  }
  const ScenarioResult bad = LoadScenarioFile(path);
  EXPECT_EQ(bad.error,
            path + ": logs[0].start: expected a time \"YYYY-MM-DD hh:mm:ss\" from 2000 to 2255");
  std::remove(path.c_str());
}

}  // namespace
}  // namespace Halvo::Simulator
