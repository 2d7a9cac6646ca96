// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/testing/TestUnits.h"

#include <array>
#include <iomanip>
#include <sstream>

namespace Halvo::Testing {
namespace {

// Each log's points are given as the JSON arrays of its "points".
std::string ThreeLogText(const std::array<std::string, 3>& points) {
  std::ostringstream json;
  // The point texts are spliced unescaped inside each log's "points" array. Each one must
  // therefore be a comma-separated list of arrays with no outer brackets.
  json << R"({"serial": "05180099", "settings": {"utcOffsetQuarters": 4}, "logs": [)"
       << R"({"slot": 1, "id": 1, "start": "2010-06-01 08:00:00", "points": [)" << points[0]
       << "]},"
       << R"({"slot": 2, "id": 2, "start": "2010-06-02 09:00:00", "points": [)" << points[1]
       << "]},"
       << R"({"slot": 3, "id": 3, "start": "2010-06-03 10:00:00", "points": [)" << points[2]
       << "]}]}";
  return json.str();
}

// Points that wander slowly, so that a long log stays a plausible track.
std::string WanderingPoints(int count, double lat) {
  std::ostringstream out;
  out << std::fixed << std::setprecision(7);
  for (int i = 0; i < count; ++i) {
    // Each point has six numbers: 5 × i, a latitude that climbs by 0.00001 and resets every 500
    // points, a longitude rising by 0.00002, then i % 50 + 400, i % 7 and i % 9 + 100. Point 501,
    // for example, starts 2505, lat + 0.00001.
    out << (i ? "," : "") << "[" << 5 * i << "," << lat + 0.00001 * (i % 500) << ","
        << 8.5 + 0.00002 * i << "," << 400 + i % 50 << "," << i % 7 << "," << 100 + i % 9 << "]";
  }
  return out.str();
}

// Points whose every value differs from the one before.
std::string StraightPoints(int count) {
  std::ostringstream out;
  for (int i = 0; i < count; ++i) {
    // All six values grow with i, so no two points of a log are alike.
    out << (i ? "," : "") << "[" << 5 * i << "," << 47.0 + 0.0001 * i << "," << 8.0 + 0.0002 * i
        << "," << 400 + i << "," << i << "," << 100 + i << "]";
  }
  return out.str();
}

Simulator::Scenario Parsed(const std::string& text) {
  return *Simulator::ParseScenario(text).scenario;
}

}  // namespace

const std::string& LongLogUnitText() {
  // The function-local static is built once, on the first call, and later calls return that same
  // text.
  static const std::string text = ThreeLogText(
      {WanderingPoints(3000, 47.1), WanderingPoints(30, 47.2), WanderingPoints(600, 47.3)});
  return text;
}

const Simulator::Scenario& LongLogUnit() {
  // The scenario is parsed from the same text that LongLogUnitText returns, so the in-process unit
  // and a unit read from a file agree.
  static const Simulator::Scenario scenario = Parsed(LongLogUnitText());
  return scenario;
}

const Simulator::Scenario& FiveBatchUnit() {
  static const Simulator::Scenario scenario =
      Parsed(ThreeLogText({StraightPoints(40), StraightPoints(10), StraightPoints(3)}));
  return scenario;
}

}  // namespace Halvo::Testing
