// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "simulator/JsonNode.h"
#include "simulator/Scenario.h"
#include "simulator/TrackSummary.h"
#include "simulator/UnitClock.h"
#include "simulator/UnitMemory.h"

namespace Halvo::Simulator {

namespace {

// Log items are addressed through a 16-bit index, so the store holds 65536 items; the log checks
// below use this as the exclusive upper bound of a log's item range.
constexpr std::size_t kItemStoreSize = 0x10000;  // item indexes are 16-bit

// Accepts -128 to 255 so a byte can be given signed or unsigned; a negative value wraps, so -8 is
// stored as 248.
std::uint8_t ByteValue(const JsonNode& node) {
  // Signed settings are written as the user thinks of them (-8 for UTC-2).
  return static_cast<std::uint8_t>(node.Integer(-128, 255));
}

template <std::size_t N>
void ReadBytes(const JsonNode& node, std::array<std::uint8_t, N>& bytes) {
  // The array may be shorter than N; only its first Size() bytes are replaced and the rest keep
  // their prior values.
  node.ExpectArray(N);
  for (std::size_t i = 0; i < node.Size(); ++i) {
    bytes[i] = ByteValue(node.At(i));
  }
}

std::vector<std::uint8_t> ReadByteList(const JsonNode& node, std::size_t maxSize) {
  // maxSize caps the list length; the result has exactly as many bytes as the array.
  node.ExpectArray(maxSize);
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < node.Size(); ++i) {
    bytes.push_back(ByteValue(node.At(i)));
  }
  return bytes;
}

std::array<std::uint8_t, 4> ReadSerial(const JsonNode& node) {
  std::array<std::uint8_t, 4> serial{};
  // A serial is four bytes or eight decimal digits, read two digits per byte: "12345678" gives 12,
  // 34, 56, 78.
  if (node.IsArray()) {
    node.ExpectArray(4);
    // ExpectArray only caps the length, so a short array is rejected here.
    if (node.Size() != 4) {
      node.Fail("expected four bytes");
    }
    ReadBytes(node, serial);
    return serial;
  }
  const std::string text = node.Text();
  if (text.size() != 8 || !std::all_of(text.begin(), text.end(), ::isdigit)) {
    node.Fail("expected eight digits or four bytes");
  }
  for (std::size_t i = 0; i < 4; ++i) {
    serial[i] = static_cast<std::uint8_t>(std::stoi(text.substr(2 * i, 2)));
  }
  return serial;
}

std::int32_t Coordinate(const JsonNode& node, double limit) {
  const double degrees = node.Number();
  if (std::fabs(degrees) > limit) {
    node.Fail("coordinate out of range");
  }
  // Rounds to the nearest step rather than truncating, so a value just below a whole step is not
  // lost to floating-point error.
  return static_cast<std::int32_t>(std::lround(degrees * kStepsPerDegree));
}

UnitTime ReadTime(const JsonNode& node) {
  const auto time = ParseUnitTime(node.Text());
  if (!time) {
    node.Fail("expected a time \"YYYY-MM-DD hh:mm:ss\" from 2000 to 2255");
  }
  return *time;
}

std::string ReadName(const JsonNode& node) {
  std::string name = node.Text();
  if (!RouteStore::IsLegalName(name)) {
    node.Fail("names hold at most 20 printable ASCII characters");
  }
  return name;
}

// A point's fields by position ([t, lat, lon, alt, value22, value24]) or by key.
JsonNode PointField(const JsonNode& point, std::size_t index, const char* key) {
  return point.IsArray() ? point.At(index) : point[key];
}

bool HasPointField(const JsonNode& point, std::size_t index, const char* key) {
  return point.IsArray() ? index < point.Size() : point.Has(key);
}

LogItem ReadPoint(const JsonNode& point, const UnitTime& start) {
  // A positional point needs at least t, lat and lon; alt, value22 and value24 are optional and
  // keep the LogItem defaults when left out.
  if (point.IsArray()) {
    point.ExpectArray(6);
    if (point.Size() < 3) {
      point.Fail("expected [t, lat, lon, alt, value22, value24]");
    }
  } else {
    point.ExpectObject({"t", "lat", "lon", "alt", "value22", "value24", "flags"});
  }
  LogItem item;
  const JsonNode t = PointField(point, 0, "t");
  // A string is an absolute time; a number is seconds after the log's start, from 0 to 10,000,000.
  item.time = t.IsString() ? ReadTime(t) : AddSeconds(start, t.Integer(0, 10'000'000));
  const JsonNode lat = PointField(point, 1, "lat");
  const JsonNode lon = PointField(point, 2, "lon");
  // A null lat or lon marks the item as having no position and leaves both coordinates at their
  // defaults; SummarizeTrack then skips it for distance, altitude and speed.
  if (lat.IsNull() || lon.IsNull()) {
    item.flags |= LogItem::kNoPosition;
  } else {
    item.latitude = Coordinate(lat, 90);
    item.longitude = Coordinate(lon, 180);
  }
  if (HasPointField(point, 3, "alt")) {
    item.altitude = static_cast<std::int16_t>(PointField(point, 3, "alt").Integer(-32768, 32767));
  }
  if (HasPointField(point, 4, "value22")) {
    item.value22 =
        static_cast<std::int16_t>(PointField(point, 4, "value22").Integer(-32768, 32767));
  }
  if (HasPointField(point, 5, "value24")) {
    item.value24 = static_cast<std::uint16_t>(PointField(point, 5, "value24").Integer(0, 65535));
  }
  // An explicit flags value replaces the whole field, including a kNoPosition bit set above.
  if (point.Has("flags")) {
    item.flags = static_cast<std::uint16_t>(point["flags"].Integer(0, 65535));
  }
  return item;
}

template <typename T>
void Override(const JsonNode& summary, const char* key, T& field) {
  if (summary.Has(key)) {
    field = static_cast<T>(
        summary[key].Integer(std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
  }
}

void ReadSummaryOverrides(const JsonNode& node, LogSummary& s) {
  node.ExpectObject({"byte7", "ascent", "descent", "word12", "duration", "maxAltitude",
                     "minAltitude", "memPointMarker", "avgSpeed", "maxSpeed", "distance"});
  Override(node, "byte7", s.byte7);
  Override(node, "ascent", s.ascent);
  Override(node, "descent", s.descent);
  Override(node, "word12", s.word12);
  Override(node, "duration", s.duration);
  Override(node, "maxAltitude", s.maxAltitude);
  Override(node, "minAltitude", s.minAltitude);
  Override(node, "memPointMarker", s.memPointMarker);
  Override(node, "avgSpeed", s.avgSpeed);
  Override(node, "maxSpeed", s.maxSpeed);
  Override(node, "distance", s.distance);
}

MemPoint ReadMemPoint(const JsonNode& node, const StoredLog& log) {
  node.ExpectObject({"item"});
  // The index counts within this log's points, not within the item store; with firstItem 100, item
  // 5 is stored as item 105. It needs log.items filled first, which is why points are read before
  // memPoints.
  const auto index = static_cast<std::size_t>(node["item"].Integer(0, 65535));
  if (index >= log.items.size()) {
    node["item"].Fail("no such point in this log");
  }
  const LogItem& item = log.items[index];
  return MemPoint{item.time, log.firstItem + static_cast<std::uint32_t>(index), item.latitude,
                  item.longitude, item.altitude};
}

StoredLog ReadLog(const JsonNode& node, std::size_t position, std::size_t nextItem) {
  node.ExpectObject({"slot", "id", "name", "start", "headerStart", "firstItem", "summary", "points",
                     "memPoints"});
  StoredLog log;
  // Defaults: slot is the log's position plus one, id equals slot, and firstItem continues right
  // after the previous log's points.
  log.slot = static_cast<unsigned>(
      node.Integer("slot", 1, MemoryMap::kMaxLogs, static_cast<long long>(position) + 1));
  log.id = static_cast<unsigned>(node.Integer("id", 1, 255, log.slot));
  log.name = node.Has("name") ? ReadName(node["name"]) : "";
  // start is required, and relative point times are counted from it; headerStart, when given, is
  // what WriteLogHeader writes in its place.
  log.start = ReadTime(node["start"]);
  if (node.Has("headerStart")) {
    log.headerStart = ReadTime(node["headerStart"]);
  }
  log.firstItem = static_cast<std::uint16_t>(
      node.Integer("firstItem", 0, kItemStoreSize - 1, static_cast<long long>(nextItem)));
  if (node.Has("points")) {
    const JsonNode points = node["points"];
    points.ExpectArray(kItemStoreSize);
    for (std::size_t i = 0; i < points.Size(); ++i) {
      log.items.push_back(ReadPoint(points.At(i), log.start));
    }
  }
  if (node.Has("memPoints")) {
    const JsonNode memPoints = node["memPoints"];
    memPoints.ExpectArray(MemoryMap::kMaxMemPoints);
    for (std::size_t i = 0; i < memPoints.Size(); ++i) {
      log.memPoints.push_back(ReadMemPoint(memPoints.At(i), log));
    }
  }
  // The summary is computed from the points, then the memory point count (capped at 255) is set,
  // and explicit overrides are applied last so they win over both.
  log.summary = SummarizeTrack(log.items);
  log.summary.memPointMarker =
      static_cast<std::uint8_t>(std::min<std::size_t>(log.memPoints.size(), 255));
  if (node.Has("summary")) {
    ReadSummaryOverrides(node["summary"], log.summary);
  }
  return log;
}

void CheckLogsFit(const JsonNode& node, const std::vector<StoredLog>& logs) {
  std::set<unsigned> slots;
  std::set<unsigned> ids;
  std::set<std::pair<std::size_t, std::size_t>> ranges;
  std::size_t memPoints = 0;
  // Slots and ids must be unique, and each log's half-open item range [firstItem, firstItem +
  // points) must lie inside the store and share no item with an earlier log's range; [0,100) and
  // [100,150) do not overlap.
  for (std::size_t i = 0; i < logs.size(); ++i) {
    const StoredLog& log = logs[i];
    const JsonNode where = node.At(i);
    if (!slots.insert(log.slot).second) {
      where.Fail("slot " + std::to_string(log.slot) + " used twice");
    }
    if (!ids.insert(log.id).second) {
      where.Fail("id " + std::to_string(log.id) + " used twice");
    }
    const std::size_t begin = log.firstItem;
    const std::size_t end = begin + log.items.size();
    if (end > kItemStoreSize) {
      where.Fail("points run past the unit's item store of 65536");
    }
    // Each new range is compared with every earlier one, so the check grows with the square of the
    // number of logs.
    for (const auto& [b, e] : ranges) {
      if (begin < e && b < end) {
        where.Fail("points overlap another log's in the item store");
      }
    }
    ranges.emplace(begin, end);
    memPoints += log.memPoints.size();
  }
  // The memory point limit holds for all logs together, not per log.
  if (memPoints > MemoryMap::kMaxMemPoints) {
    node.Fail("more than 200 memory points in all");
  }
}

std::vector<StoredLog> ReadLogs(const JsonNode& node) {
  node.ExpectArray(MemoryMap::kMaxLogs);
  std::vector<StoredLog> logs;
  std::size_t nextItem = 0;
  for (std::size_t i = 0; i < node.Size(); ++i) {
    logs.push_back(ReadLog(node.At(i), i, nextItem));
    // Clamping keeps the next default inside firstItem's range: a log ending at 65536 gives 65535,
    // and a later log relying on that default then fails the fit checks.
    nextItem = std::min(kItemStoreSize - 1, logs.back().firstItem + logs.back().items.size());
  }
  // Checks run after all logs are read, so an error in a log's own fields is reported before any
  // clash between logs.
  CheckLogsFit(node, logs);
  return logs;
}

void ReadSettings(const JsonNode& node, UnitSettings& settings) {
  node.ExpectObject({"utcOffsetQuarters", "block1", "block2", "block3"});
  if (node.Has("block1")) {
    ReadBytes(node["block1"], settings.block1);
  }
  if (node.Has("block2")) {
    ReadBytes(node["block2"], settings.block2);
  }
  if (node.Has("block3")) {
    ReadBytes(node["block3"], settings.block3);
  }
  // Applied after block2, so this key wins over the same byte given in block2; the index is that
  // setting's offset within block2.
  if (node.Has("utcOffsetQuarters")) {
    settings.block2[MemoryMap::kUtcOffsetQuarters - MemoryMap::kSettingsBlock2] =
        static_cast<std::uint8_t>(node["utcOffsetQuarters"].Integer(-128, 127));
  }
}

void ReadLimits(const JsonNode& node, UnitLimits& limits) {
  node.ExpectObject({"routes", "waypoints", "routePoints"});
  // Each limit defaults to its current value in the Scenario; limits must be read before waypoints
  // and routes, which are bounded by them.
  limits.routes = static_cast<unsigned>(
      node.Integer("routes", 0, UnitLimits::kRouteListCapacity, limits.routes));
  limits.waypoints = static_cast<unsigned>(node.Integer("waypoints", 0, 65534, limits.waypoints));
  limits.routePoints = static_cast<unsigned>(
      node.Integer("routePoints", 0, UnitLimits::kRoutePointCapacity, limits.routePoints));
}

std::vector<Waypoint> ReadWaypoints(const JsonNode& node, const UnitLimits& limits) {
  // The waypoint count may not exceed limits.waypoints; ids default to position plus one and must
  // be unique.
  node.ExpectArray(limits.waypoints);
  std::vector<Waypoint> waypoints;
  std::set<std::uint16_t> ids;
  for (std::size_t i = 0; i < node.Size(); ++i) {
    const JsonNode w = node.At(i);
    w.ExpectObject({"id", "name", "lat", "lon", "value"});
    Waypoint waypoint;
    waypoint.id =
        static_cast<std::uint16_t>(w.Integer("id", 1, 65534, static_cast<long long>(i) + 1));
    waypoint.name = ReadName(w["name"]);
    waypoint.latitude = Coordinate(w["lat"], 90);
    waypoint.longitude = Coordinate(w["lon"], 180);
    waypoint.value = static_cast<std::int16_t>(w.Integer("value", -32768, 32767, 0));
    // The duplicate check follows the field reads, so a bad field is reported before a repeated
    // id.
    if (!ids.insert(waypoint.id).second) {
      w.Fail("id " + std::to_string(waypoint.id) + " used twice");
    }
    waypoints.push_back(waypoint);
  }
  return waypoints;
}

std::vector<Route> ReadRoutes(const JsonNode& node, const UnitLimits& limits,
                              const std::vector<Waypoint>& waypoints) {
  node.ExpectArray(limits.routes);
  std::vector<Route> routes;
  std::set<std::uint16_t> ids;
  for (std::size_t i = 0; i < node.Size(); ++i) {
    const JsonNode r = node.At(i);
    r.ExpectObject({"id", "name", "waypoints", "alarmPoints"});
    Route route;
    route.id = static_cast<std::uint16_t>(r.Integer("id", 1, 65534, static_cast<long long>(i) + 1));
    route.name = ReadName(r["name"]);
    route.alarmPoints = static_cast<std::uint16_t>(r.Integer("alarmPoints", 0, 65535, 0));
    const JsonNode list = r["waypoints"];
    // Each route's list is capped by limits.routePoints, and every entry must name a waypoint
    // already read, which is why waypoints are parsed before routes; the same waypoint may appear
    // more than once.
    list.ExpectArray(limits.routePoints);
    for (std::size_t k = 0; k < list.Size(); ++k) {
      const auto id = static_cast<std::uint16_t>(list.At(k).Integer(1, 65534));
      const bool known = std::any_of(waypoints.begin(), waypoints.end(),
                                     [id](const Waypoint& w) { return w.id == id; });
      if (!known) {
        list.At(k).Fail("no waypoint with id " + std::to_string(id));
      }
      route.waypoints.push_back(id);
    }
    if (!ids.insert(route.id).second) {
      r.Fail("id " + std::to_string(route.id) + " used twice");
    }
    routes.push_back(route);
  }
  return routes;
}

std::vector<MemoryPatch> ReadMemoryPatches(const JsonNode& node) {
  // At most 1000 patches; each address lies inside the unit memory and the byte count is capped by
  // the room left after it, so at address kSize - 4 a patch takes at most four bytes.
  node.ExpectArray(1000);
  std::vector<MemoryPatch> patches;
  for (std::size_t i = 0; i < node.Size(); ++i) {
    const JsonNode p = node.At(i);
    p.ExpectObject({"address", "bytes"});
    MemoryPatch patch;
    patch.address = static_cast<std::uint32_t>(p["address"].Integer(0, UnitMemory::kSize - 1));
    patch.bytes = ReadByteList(p["bytes"], UnitMemory::kSize - patch.address);
    patches.push_back(std::move(patch));
  }
  return patches;
}

void ReadUnit(const JsonNode& root, Scenario& s) {
  root.ExpectObject({"description", "model", "serial", "csp", "settings", "limits", "compactionMs",
                     "logs", "indexTable", "waypoints", "routes", "memory"});
  // A missing description becomes empty; a missing model or serial keeps the Scenario's default.
  s.description = root.Text("description", "");
  s.model = root.Has("model") ? ByteValue(root["model"]) : s.model;
  if (root.Has("serial")) {
    s.serial = ReadSerial(root["serial"]);
  }
  if (root.Has("csp")) {
    const JsonNode csp = root["csp"];
    csp.ExpectObject({"addressMsbFirst", "dataOnlyChecksum"});
    // Only when a csp object is present: an absent addressMsbFirst becomes true and an absent
    // dataOnlyChecksum false; without the object, s.csp keeps its defaults.
    s.csp.addressMsbFirst = csp.Has("addressMsbFirst") ? csp["addressMsbFirst"].Boolean() : true;
    s.csp.dataOnlyChecksum = csp.Has("dataOnlyChecksum") && csp["dataOnlyChecksum"].Boolean();
  }
  if (root.Has("settings")) {
    ReadSettings(root["settings"], s.settings);
  }
  if (root.Has("limits")) {
    ReadLimits(root["limits"], s.limits);
  }
  // Ranges from 0 to 600000 ms and defaults to 0.
  s.compactionMs = static_cast<int>(root.Integer("compactionMs", 0, 600000, 0));
}

}  // namespace

ScenarioResult ParseScenario(std::string_view json) {
  ScenarioResult result;
  try {
    // The scenario is moved into the result only after every section has been read, so a failure
    // never returns a partial scenario.
    const nlohmann::json document = nlohmann::json::parse(json.begin(), json.end());
    const JsonNode root(document, "");
    Scenario s;
    // ReadUnit runs first because it sets s.limits, which bounds the waypoints and routes read
    // below.
    ReadUnit(root, s);
    if (root.Has("logs")) {
      s.logs = ReadLogs(root["logs"]);
    }
    if (root.Has("indexTable")) {
      // Entries past the end of a short indexTable stay zero; without one, LayOutMemory builds the
      // table from the logs' slots.
      std::array<std::uint8_t, MemoryMap::kMaxLogs> table{};
      ReadBytes(root["indexTable"], table);
      s.indexTable = table;
    }
    if (root.Has("waypoints")) {
      s.waypoints = ReadWaypoints(root["waypoints"], s.limits);
    }
    if (root.Has("routes")) {
      s.routes = ReadRoutes(root["routes"], s.limits, s.waypoints);
    }
    if (root.Has("memory")) {
      s.memory = ReadMemoryPatches(root["memory"]);
    }
    result.scenario = std::move(s);
  } catch (const nlohmann::json::parse_error& e) {
    result.error = std::string("not valid JSON: ") + e.what();
  } catch (const std::exception& e) {
    result.error = e.what();
  }
  return result;
}

ScenarioResult LoadScenarioFile(const std::string& path) {
  // Binary mode passes the bytes to the parser unchanged.
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    return ScenarioResult{std::nullopt, path + ": cannot be opened"};
  }
  std::ostringstream text;
  text << file.rdbuf();
  // bad() reports a failed read; reaching the end of the file is not treated as an error.
  if (file.bad()) {
    return ScenarioResult{std::nullopt, path + ": cannot be read"};
  }
  ScenarioResult result = ParseScenario(text.str());
  if (!result.scenario) {
    // Parse errors are prefixed with the path so the message names the file.
    result.error = path + ": " + result.error;
  }
  return result;
}

ScenarioResult LoadSampleScenario() {
  // The built-in sample goes through the same parser, so it gets the same checks as a file.
  return ParseScenario(SampleScenarioText());
}

}  // namespace Halvo::Simulator
