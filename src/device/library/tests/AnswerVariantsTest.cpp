// SPDX-License-Identifier: LGPL-3.0-or-later
// Units that answer the way the protocol allows but the simulated unit does not by default,
// and units that answer wrong data: the first are read and written as well as the default
// unit, the second fail, and no answer makes the library write past a caller's buffer.
#include <array>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "device/commands/WireOrder.h"
#include "device/library/tests/LibraryFixture.h"
#include "simulator/CommandLine.h"

namespace R7Testing {
namespace {

constexpr std::uint8_t kFill = 0xAB;
constexpr std::size_t kGuard = 64;

// Room for `count` records of T followed by guard bytes; all of it filled with kFill.
template <class T>
class GuardedRoom {
 public:
  explicit GuardedRoom(std::size_t count = 1)
      : m_count(count), m_bytes(count * sizeof(T) + kGuard, kFill) {}
  T* Get() { return reinterpret_cast<T*>(m_bytes.data()); }
  bool GuardIntact() const { return Filled(m_count * sizeof(T), m_bytes.size()); }
  bool Untouched() const { return Filled(0, m_bytes.size()); }

 private:
  bool Filled(std::size_t from, std::size_t to) const {
    for (std::size_t i = from; i < to; ++i) {
      if (m_bytes[i] != kFill) {
        return false;
      }
    }
    return true;
  }

  std::size_t m_count;
  std::vector<std::uint8_t> m_bytes;
};

r7_route_point Point(const char* name, std::int32_t latitude) {
  r7_route_point point{};
  std::strncpy(point.Name, name, sizeof point.Name - 1);
  point.Latitude = latitude;
  point.Longitude = 64000000;
  return point;
}

// One exported call; checks what it gave and tells whether its buffers stayed within bounds.
struct Operation {
  const char* name;
  std::function<int(TLoadedLibrary&, bool& inBounds)> run;
};

int Identify(TLoadedLibrary& lib, bool& inBounds) {
  GuardedRoom<int> model;
  GuardedRoom<char> serial(13);
  const int result = lib.GetIdentification(model.Get(), serial.Get());
  inBounds = model.GuardIntact() && serial.GuardIntact();
  if (result == 0) {
    EXPECT_EQ(*model.Get(), 93);
    EXPECT_STREQ(serial.Get(), "05180099");
  } else {
    EXPECT_TRUE(model.Untouched() && serial.Untouched());
  }
  return result;
}

int Settings(TLoadedLibrary& lib, bool& inBounds) {
  GuardedRoom<r7_settings> settings;
  const int result = lib.GetSettings(settings.Get());
  inBounds = settings.GuardIntact();
  return result;
}

int TrackHeader(TLoadedLibrary& lib, bool& inBounds) {
  GuardedRoom<r7_track_header> header;
  const int result = lib.GetTrackHeader(1, header.Get());
  inBounds = header.GuardIntact();
  return result;
}

int RouteHeader(TLoadedLibrary& lib, bool& inBounds) {
  GuardedRoom<r7_route_header> header;
  const int result = lib.GetRouteHeader(1, header.Get());
  inBounds = header.GuardIntact();
  return result;
}

// A new route of two points, read back.
int WriteRoute(TLoadedLibrary& lib, bool& inBounds) {
  r7_route_header header{};
  std::strncpy(header.Name, "VARIANT", sizeof header.Name - 1);
  header.WaypointCount = 2;
  std::vector<r7_route_point> points = {Point("NORTH", 451000000), Point("SOUTH", 450000000)};
  const int result = lib.PutRoute(header, points.data());
  inBounds = true;
  if (result != 0) {
    return result;
  }
  GuardedRoom<r7_route_point> back(2);
  EXPECT_EQ(lib.GetRoutePoints(lib.GetRouteCount(), back.Get()), 0);
  inBounds = back.GuardIntact();
  EXPECT_STREQ(back.Get()[0].Name, "NORTH");
  EXPECT_STREQ(back.Get()[1].Name, "SOUTH");
  EXPECT_EQ(+back.Get()[1].Latitude, 450000000);
  return result;
}

int DeleteRoute(TLoadedLibrary& lib, bool& inBounds) {
  inBounds = true;
  const int before = lib.GetRouteCount();
  const int result = lib.DeleteRoute(1);
  EXPECT_EQ(lib.GetRouteCount(), result == 0 ? before - 1 : before);
  return result;
}

int Search(TLoadedLibrary& lib, bool& inBounds) {
  inBounds = true;
  lib.ClosePort();
  return lib.SearchOnPorts() == kUnitPort ? 0 : -1;
}

const Operation kOperations[] = {
    {"identification", Identify},
    {"settings", Settings},
    {"track header", TrackHeader},
    {"route header", RouteHeader},
    {"route write", WriteRoute},
    {"route delete", DeleteRoute},
    {"search", Search},
};
constexpr std::size_t kOperationCount = std::size(kOperations);

// The unit as r7sim serves it with these options.
Halvo::Simulator::Scenario UnitWith(const std::vector<std::string>& options) {
  std::string error;
  const auto line = Halvo::Simulator::ParseCommandLine(options, error);
  EXPECT_TRUE(line) << error;
  return line ? line->Apply(GappedIndexUnit()) : GappedIndexUnit();
}

TEST_F(LibraryTest, EveryAnswerTheProtocolAllowsIsTaken) {
  struct Variant {
    std::vector<std::string> options;
    std::array<int, kOperationCount> results;
  };
  const Variant variants[] = {
      {{}, {0, 0, 0, 0, 0, 0, 0}},
      {{"--answer", "records"}, {0, 0, 0, 0, 0, 0, 0}},
      {{"--answer", "write-status"}, {0, 0, 0, 0, 0, 0, 0}},
      {{"--answer", "other-command"}, {0, 0, 0, 0, 0, 0, 0}},
      {{"--answer", "records", "--answer", "write-status", "--answer", "other-command"},
       {0, 0, 0, 0, 0, 0, 0}},
      {{"--answer", "no-model"}, {-1, 0, 0, 0, 0, 0, 0}},
  };
  // Each operation asks the unit as often whichever way it answers: no answer was refused
  // and asked again.
  std::array<unsigned, kOperationCount> requests{};
  for (const Variant& variant : variants) {
    const std::string name = variant.options.empty() ? "default" : variant.options[1];
    StartUnit(UnitWith(variant.options));
    ASSERT_EQ(lib.SearchOnPorts(), kUnitPort) << name;
    for (std::size_t i = 0; i < kOperationCount; ++i) {
      SCOPED_TRACE(name + " x " + kOperations[i].name);
      const unsigned before = Requests();
      bool inBounds = false;
      EXPECT_EQ(kOperations[i].run(lib, inBounds), variant.results[i]);
      EXPECT_TRUE(inBounds);
      const unsigned used = Requests() - before;
      if (variant.options.empty()) {
        requests[i] = used;
      } else if (variant.results[i] == 0) {
        EXPECT_EQ(used, requests[i]);
      }
      if (variant.results[i] != 0) {
        lib.SearchOnPorts();  // the failed call closed the port
      }
    }
  }
}

TEST_F(LibraryTest, AModelByteWithoutAModelIsNoIdentification) {
  StartUnit(UnitWith({"--answer", "no-model"}));
  StartTrace();
  bool inBounds = false;
  EXPECT_EQ(Identify(lib, inBounds), -1);
  EXPECT_NE(ReadTrace().find("\nError GetIdentification: Failed read device model"),
            std::string::npos);
}

// Wrong data from the unit, each in answer to the command it hits.
class WrongAnswerTest : public FilteredUnitTest {
 protected:
  using Rewriter = std::function<void(std::uint8_t, std::vector<std::uint8_t>&)>;

  // Runs on the unit's thread.
  void Rewrite(std::uint8_t command, std::vector<std::uint8_t>& data) override {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_rewrite) {
      m_rewrite(command, data);
    }
  }
  void SetRewrite(Rewriter rewrite) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_rewrite = std::move(rewrite);
  }

 private:
  std::mutex m_mutex;
  Rewriter m_rewrite;
};

constexpr std::uint8_t kMemory = 0xF3;
// A carried memory answer: CSP command, length (2), address (2), count, bytes, checksum.
constexpr std::size_t kMemoryBytes = 6;

TEST_F(WrongAnswerTest, WrongDataFailsAndStaysInsideTheCallersBuffers) {
  using Data = std::vector<std::uint8_t>;
  struct Case {
    const char* answer;
    std::uint8_t command;
    std::function<void(Data&)> rewrite;
    std::size_t operation;
  };
  const std::size_t identify = 0, settings = 1, track = 2, route = 3, write = 4, search = 6;
  const Case cases[] = {
      {"memory answer a word short", kMemory,
       [](Data& d) {
         if (d.size() > kMemoryBytes) {
           d.resize(kMemoryBytes + d[5] - 2);
         }
       },
       settings},
      {"memory answer a word short", kMemory,
       [](Data& d) {
         if (d.size() > kMemoryBytes) {
           d.resize(kMemoryBytes + d[5] - 2);
         }
       },
       identify},
      {"memory error status", kMemory,
       [](Data& d) {
         d = {0x80, 0x14};
       },
       identify},
      // Passed over in the hope of the right one, until the search's short time-out.
      {"memory answer repeating another address", kMemory,
       [](Data& d) {
         if (d.size() > kMemoryBytes) {
           d[4] ^= 0x01;
         }
       },
       search},
      {"log info longer than its room", 0x42, [](Data& d) { d.resize(d.size() + 2); }, track},
      {"route info a word short", 0x24, [](Data& d) { d.resize(d.size() - 2); }, route},
      {"route info longer than its room", 0x24, [](Data& d) { d.resize(d.size() + 2); }, route},
      {"route record longer than its request", 0x2B, [](Data& d) { d.resize(28); }, write},
      {"no new waypoint id", 0x29, [](Data& d) { d.clear(); }, write},
      {"waypoint write error status", 0x29,
       [](Data& d) {
         d = {0x80, 0x24};
       },
       write},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.answer) + " x " + kOperations[c.operation].name);
    ASSERT_EQ(lib.SearchOnPorts(), kUnitPort);  // the wrong answer hits the operation itself
    SetRewrite([&c](std::uint8_t command, Data& data) {
      if (command == c.command) {
        c.rewrite(data);
      }
    });
    bool inBounds = false;
    EXPECT_EQ(kOperations[c.operation].run(lib, inBounds), -1);
    EXPECT_TRUE(inBounds);
    SetRewrite(nullptr);
    lib.ClosePort();
  }
}

}  // namespace
}  // namespace R7Testing
