// SPDX-License-Identifier: GPL-3.0-or-later
// Point times end to end: r7sim holds logs recorded around midnight, a month end and a year
// end (in UTC and in the unit's local time) under several UTC offsets; the real libr7.so
// downloads them and the core stores them. Every stored time must be the unit's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/testing/FlowHarness.h"
#include "storage/LogFile.h"
#include "storage/OutdoorLog.h"
#include "storage/UtcTime.h"

namespace {

using namespace Halvo::Outdoor;
namespace fs = std::filesystem;
namespace Flow = Halvo::Testing::FlowHarness;
using Halvo::Storage::IsoUtcText;
using Halvo::Storage::UtcSecondsOf;
using Halvo::Testing::Journal;
using namespace std::chrono_literals;

constexpr int kPoints = 13;          // one every 5 seconds, the crossing after the sixth
constexpr int kRepeatPoint = 9;      // a point without a fix: the unit repeats the one before
constexpr int kBeforeCrossing = 30;  // seconds from the first point to the crossing

// One recorded log: its first point's UTC time; the header may hold local time instead.
struct PlannedLog {
  std::string what;
  std::int64_t startUtc;
  bool headerInLocalTime = false;
};

std::string UnitText(std::int64_t utcSeconds) {
  std::string text = IsoUtcText(utcSeconds);  // "2009-06-14T07:12:05Z"
  text[10] = ' ';
  return text.substr(0, 19);
}

std::int64_t Utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return *UtcSecondsOf(y, mo, d, h, mi, s);
}

// Logs whose points cross midnight, a month end and a year end in UTC and in the local time
// of a unit offset by the quarters given.
std::vector<PlannedLog> Plan(int quarters) {
  const std::int64_t local = std::int64_t{quarters} * 900;
  const std::int64_t before = kBeforeCrossing;
  return {
      {"midnight UTC", Utc(2009, 6, 15) - before},
      {"month end UTC", Utc(2009, 7, 1) - before},
      {"year end UTC", Utc(2010, 1, 1) - before, true},
      {"midnight local", Utc(2009, 6, 15) - local - before},
      {"month end local", Utc(2009, 3, 1) - local - before, true},
      {"year end local", Utc(2011, 1, 1) - local - before},
  };
}

std::string ScenarioText(int quarters, const std::vector<PlannedLog>& logs) {
  char serial[32];
  std::snprintf(serial, sizeof serial, "0518%02d00", quarters + 50);  // a unit per offset
  std::string text = std::string("{\"serial\": \"") + serial +
                     "\", \"settings\": {\"utcOffsetQuarters\": " + std::to_string(quarters) +
                     "}, \"logs\": [";
  for (std::size_t i = 0; i < logs.size(); ++i) {
    const PlannedLog& log = logs[i];
    const std::int64_t header = log.startUtc + (log.headerInLocalTime ? quarters * 900 : 0);
    text += (i ? ", " : "") + std::string("{\"name\": \"L") + std::to_string(i) +
            "\", \"start\": \"" + UnitText(log.startUtc) + "\", \"headerStart\": \"" +
            UnitText(header) + "\", \"points\": [";
    for (int p = 0; p < kPoints; ++p) {
      const std::string position = p == kRepeatPoint ? "null, null"
                                                     : std::to_string(47.37 + p * 1e-4) + ", " +
                                                           std::to_string(8.51 + p * 1e-4);
      text += (p ? ", " : "") + std::string("[") + std::to_string(p * 5) + ", " + position + ", " +
              std::to_string(400 + p) + "]";
    }
    text += "]}";
  }
  return text + "]}";
}

class PointTimesFlowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Flow::StartManagers(Flow::Window(), Root()); }
  static fs::path Root() { return Halvo::Testing::BinFolder() / "point-times-logs"; }

  void SetUp() override { Flow::MakeEmpty(Root()); }

  // Connects to a simulated unit serving the scenario and waits until it is ready.
  void Download(const std::string& scenario) {
    const fs::path file = Root() / "scenario.json";
    std::ofstream(file) << scenario;
    const Flow::PluggedUnit sim({"--scenario", file.string()});
    ASSERT_TRUE(sim.Started()) << "r7sim did not start";
    Journal journal;
    AppManager::Instance().Connect();
    ASSERT_TRUE(Flow::Window().RunUntil([&] { return journal.ready > 0; }, 120s))
        << "device never ready";
    Flow::Settle(Flow::Window());
    downloads_ = journal.downloads;
    messages_ = journal.messages;
  }

  // The stored logs by their start in UTC.
  static std::vector<fs::path> Logs() {
    std::vector<fs::path> files = Flow::Files(Root(), ".dat");
    std::sort(files.begin(), files.end());
    return files;
  }

  int downloads_ = 0;
  std::vector<std::string> messages_;
};

TEST_F(PointTimesFlowTest, EveryStoredTimeIsTheUnitsWhateverTheOffsetAndTheCrossing) {
  for (const int quarters : {9, -6, 23, -48}) {
    SCOPED_TRACE("UTC offset " + std::to_string(quarters) + " quarters");
    const std::vector<PlannedLog> plan = Plan(quarters);
    SetUp();
    Download(ScenarioText(quarters, plan));
    const std::vector<fs::path> files = Logs();
    ASSERT_EQ(files.size(), plan.size());
    for (const fs::path& file : files) {
      OutdoorLog log(file.string());
      const std::vector<SampleTime> times = log.SampleTimes().Get();
      ASSERT_EQ(times.size(), static_cast<std::size_t>(kPoints)) << file;
      // Which planned log: the one whose first point is the stored first time.
      const auto planned = std::find_if(plan.begin(), plan.end(), [&](const PlannedLog& p) {
        return p.startUtc == times.front().utcSeconds;
      });
      ASSERT_NE(planned, plan.end()) << file << ": first time " << IsoUtcText(times[0].utcSeconds);
      SCOPED_TRACE(planned->what);
      for (int p = 0; p < kPoints; ++p) {
        const int recorded = p == kRepeatPoint ? p - 1 : p;  // a repeat keeps the time before
        EXPECT_EQ(times[p].utcSeconds, planned->startUtc + recorded * 5) << "point " << p;
        EXPECT_EQ(times[p].IsRepeat(), p == kRepeatPoint) << "point " << p;
        EXPECT_TRUE(times[p].HasTime()) << "point " << p;
      }
      // The header's start, in UTC or in local time, gives the start in UTC.
      EXPECT_EQ(UtcSecondsOf(log.StartTimeUtc().Get()), planned->startUtc)
          << (planned->headerInLocalTime ? "header in local time" : "header in UTC");
      EXPECT_EQ(log.LogStatus().Get(), LogStatusValue::kDownloaded);
    }
  }
}

// A log stored before point times were kept: written anew with the keys of that time only.
void StripTimes(const fs::path& file, bool alterAPoint) {
  const fs::path old = file.string() + ".old";
  {
    Halvo::Storage::LogFile from(file.string());
    Halvo::Storage::LogFile to(old.string());
    for (const auto& [key, value] : from.Entries()) {
      const std::string name = key.substr(key.find(' ') + 1);
      int integer = 0;
      double number = 0;
      std::string text;
      std::vector<unsigned char> bytes;
      if (name == "SAMPLETIMES" || name == "STARTTIMEUTC") {
        continue;
      } else if (from.Get(name, bytes)) {
        if (alterAPoint && name == "SAMPLES") {
          bytes[6 * 8] ^= 1;  // the first sample's altitude
        }
        to.Set(name, bytes);
      } else if (from.Get(name, integer)) {
        to.Set(name, integer);
      } else if (from.Get(name, number)) {
        to.Set(name, number);
      } else if (from.Get(name, text)) {
        to.Set(name, text);
      }
    }
    ASSERT_TRUE(to.Save());
  }
  fs::rename(old, file);
}

TEST_F(PointTimesFlowTest, LogsStoredWithoutTimesGetThemFromTheUnitAndKeepTheirState) {
  const std::vector<PlannedLog> plan = Plan(8);
  const std::string scenario = ScenarioText(8, plan);
  Download(scenario);
  std::vector<fs::path> files = Logs();
  ASSERT_EQ(files.size(), plan.size());
  const std::vector<SampleTime> expected = OutdoorLog(files[0].string()).SampleTimes().Get();
  StripTimes(files[0], false);
  StripTimes(files[1], false);
  StripTimes(files[2], true);  // its points are no longer the unit's
  {
    OutdoorLog exported(files[1].string());
    exported.LogStatus().Set(LogStatusValue::kExported);
  }
  std::vector<std::vector<unsigned char>> before;
  for (int i = 0; i < 3; ++i) {
    std::ifstream in(files[i], std::ios::binary);
    before.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    EXPECT_FALSE(OutdoorLog(files[i].string()).HasSampleTimes());
  }

  Download(scenario);
  EXPECT_EQ(downloads_, 0) << "no log is downloaded as new";
  EXPECT_EQ(OutdoorLog(files[0].string()).SampleTimes().Get(), expected);
  EXPECT_EQ(OutdoorLog(files[0].string()).LogStatus().Get(), LogStatusValue::kDownloaded);
  EXPECT_TRUE(OutdoorLog(files[1].string()).HasSampleTimes());
  EXPECT_EQ(OutdoorLog(files[1].string()).LogStatus().Get(), LogStatusValue::kExported);
  EXPECT_FALSE(OutdoorLog(files[2].string()).HasSampleTimes()) << "times added to other points";
  // The old entries stay as they were; the times follow them.
  for (int i = 0; i < 2; ++i) {
    std::ifstream in(files[i], std::ios::binary);
    const std::vector<unsigned char> now{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
    const std::uint32_t oldText = before[i][4] | before[i][5] << 8 | before[i][6] << 16;
    EXPECT_TRUE(std::equal(before[i].begin() + 8, before[i].begin() + oldText, now.begin() + 8))
        << files[i];
  }
  EXPECT_NE(std::find(messages_.begin(), messages_.end(),
                      "Adding point times: " + OutdoorLog(files[0].string()).LogName().Text()),
            messages_.end());
}

}  // namespace
