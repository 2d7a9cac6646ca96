// SPDX-License-Identifier: GPL-3.0-or-later
// The whole flow from "look for devices" to "every log stored locally with its preview", with
// the real managers, the real libr7.so and r7sim on a pseudo-terminal. A receiver queue
// stands in for the window thread.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/testing/FlowHarness.h"
#include "simulator/Scenario.h"
#include "storage/OutdoorLog.h"

namespace {

using namespace Halvo::Outdoor;
namespace fs = std::filesystem;
namespace Flow = Halvo::Testing::FlowHarness;
using Halvo::Testing::Journal;
using namespace std::chrono_literals;

class CoreFlowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Flow::StartManagers(Window(), Root()); }

  static Halvo::SwToolkit::ReceiverQueue& Window() { return Flow::Window(); }
  static fs::path Root() { return Halvo::Testing::BinFolder() / "core-flow-logs"; }

  void SetUp() override { Flow::MakeEmpty(Root()); }

  // Starts a simulated unit and points the library's forced port at it.
  static std::unique_ptr<Flow::PluggedUnit> StartUnit(
      const std::vector<std::string>& arguments = {}) {
    auto unit = std::make_unique<Flow::PluggedUnit>(arguments);
    EXPECT_TRUE(unit->Started()) << "r7sim did not start";
    return unit;
  }

  // A unit whose index table names a third slot that holds no log: the third header cannot be
  // read, so the log list never reads whole.
  static std::vector<std::string> BrokenThirdLog(const std::string& serial) {
    const fs::path scenario = Root() / "broken-third.json";
    std::ofstream(scenario) << R"({"serial": ")" << serial
                            << R"(", "indexTable": [1, 2, 3], "logs": [
      {"slot": 1, "id": 1, "start": "2010-01-01 10:00:00", "points": [[0, 47.0, 8.0, 400, 0, 0]]},
      {"slot": 2, "id": 2, "start": "2010-01-02 10:00:00", "points": [[0, 47.1, 8.1, 410, 0, 0]]}]})";
    return {"--scenario", scenario.string()};
  }

  // Runs the window thread until the condition holds; false after the time-out.
  bool RunUntil(const std::function<bool()>& done, std::chrono::seconds timeout = 60s) {
    return Window().RunUntil(done, timeout);
  }

  void Settle() { Flow::Settle(Window()); }

  static std::vector<fs::path> Files(const std::string& extension) {
    return Flow::Files(Root(), extension);
  }
};

TEST_F(CoreFlowTest, DownloadsEveryLogWithItsPreviewAndNothingTwice) {
  auto sim = StartUnit();
  Journal journal;
  AppManager::Instance().Connect();
  ASSERT_TRUE(RunUntil([&] { return journal.ready > 0; })) << "device never ready";
  const auto scenario = Halvo::Simulator::LoadSampleScenario();
  ASSERT_TRUE(scenario.scenario) << scenario.error;
  const auto& logs = scenario.scenario->logs;
  EXPECT_EQ(journal.headers.size(), logs.size());
  EXPECT_EQ(Files(".dat").size(), logs.size());
  EXPECT_EQ(Files(".bmp").size(), logs.size());
  for (const fs::path& file : Files(".dat")) {
    OutdoorLog log(file.string());
    EXPECT_EQ(log.LogStatus().Get(), LogStatusValue::kDownloaded) << file;
    EXPECT_FALSE(log.Samples().Get().empty()) << file;
  }

  // Reconnecting the same unit downloads nothing again; an exported log stays exported.
  {
    OutdoorLog first(Files(".dat").front().string());
    first.LogStatus().Set(LogStatusValue::kExported);
  }
  Journal again;
  AppManager::Instance().Connect();
  ASSERT_TRUE(RunUntil([&] { return again.ready > 0; }));
  EXPECT_EQ(again.downloads, 0);
  EXPECT_EQ(OutdoorLog(Files(".dat").front().string()).LogStatus().Get(),
            LogStatusValue::kExported);
  Settle();
}

TEST_F(CoreFlowTest, HangUpDuringDownloadLosesTheUnitAndTheLogIsFetchedAgainLater) {
  // The line dies after 30 000 bytes: past the log list, in the middle of the downloads.
  auto dying = StartUnit({"--fault", "hangup:30000"});
  Journal journal;
  AppManager::Instance().Connect();
  ASSERT_TRUE(RunUntil([&] { return !journal.lost.empty(); }));
  dying->Cut();  // the line is dead; its number may already serve another unit
  EXPECT_GT(journal.downloads, 0);
  EXPECT_EQ(journal.lost.front().first, 0);  // not a failed search: the unit went away
  EXPECT_EQ(journal.ready, 0);
  // The silent searches that follow find nothing on the dead line and give up.
  ASSERT_TRUE(RunUntil([&] { return journal.lost.back().first == 10; }));
  Settle();
  const auto headerOnly = [] {
    int count = 0;
    for (const fs::path& file : Files(".dat")) {
      count += OutdoorLog(file.string()).LogStatus().Get() == LogStatusValue::kHeaderOnly ? 1 : 0;
    }
    return count;
  };
  // The logs whose download never finished went with the connection: no placeholder is left
  // to look like a stored track.
  const std::size_t logs = Halvo::Simulator::LoadSampleScenario().scenario->logs.size();
  EXPECT_EQ(headerOnly(), 0);
  ASSERT_LT(Files(".dat").size(), logs);

  // Plugged in again: the interrupted logs are downloaded whole.
  auto healthy = StartUnit();
  Journal again;
  AppManager::Instance().Connect();
  ASSERT_TRUE(RunUntil([&] { return again.ready > 0; }));
  Settle();
  EXPECT_EQ(headerOnly(), 0);
  EXPECT_EQ(Files(".dat").size(), logs);
}

TEST_F(CoreFlowTest, UnitWithoutLogsIsReadyAtOnce) {
  const fs::path scenario = Root() / "empty.json";
  std::ofstream(scenario) << R"({"serial": "05180001", "logs": []})";
  auto sim = StartUnit({"--scenario", scenario.string()});
  Journal journal;
  AppManager::Instance().Connect();
  ASSERT_TRUE(RunUntil([&] { return journal.ready > 0; }));
  EXPECT_TRUE(journal.headers.empty());
  EXPECT_EQ(journal.contentRead, 1);
  EXPECT_EQ(journal.progress.back(), 100);
  Settle();
}

TEST_F(CoreFlowTest, HeaderFailingAtTheThirdLogLosesTheUnitAfterTwoHeaders) {
  auto sim = StartUnit(BrokenThirdLog("05180002"));
  Journal journal;
  AppManager::Instance().Connect();
  ASSERT_TRUE(RunUntil([&] { return !journal.lost.empty(); }));
  EXPECT_EQ(journal.headers, (std::vector<int>{0, 1}));
  EXPECT_EQ(journal.lost.front().first, 0);
  EXPECT_EQ(journal.contentRead, 0);
  EXPECT_EQ(journal.progress.back(), 0);
  // The retries keep failing the same way; stop them for the next test.
  sim->Stop();
  ASSERT_TRUE(RunUntil([&] { return journal.lost.back().first == 10; }));
  Settle();
}

// A unit that answers the search but cannot be used is given up, with the reason, rather than
// found and lost again without end.
TEST_F(CoreFlowTest, AUnitThatAnswersButCannotBeUsedIsGivenUpWithItsReason) {
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    SearchFailure failure;
    std::size_t losses;
    int found;
  } cases[] = {
      {"no model", {"--answer", "no-model"}, SearchFailure::kUnidentified, 10, 0},
      {"log list fails", BrokenThirdLog("05180003"), SearchFailure::kKeepsFailing,
       DeviceManager::kMaximumFailedConnections, DeviceManager::kMaximumFailedConnections},
  };
  for (const auto& c : cases) {
    auto sim = StartUnit(c.arguments);
    Journal journal;
    AppManager::Instance().Connect();
    ASSERT_TRUE(RunUntil([&] { return !journal.lost.empty() && journal.lost.back().first == 10; }))
        << c.name;
    Settle();
    EXPECT_EQ(journal.lost.size(), c.losses) << c.name;
    EXPECT_EQ(journal.failures.back(), c.failure) << c.name;
    EXPECT_EQ(journal.found, c.found) << c.name;
    EXPECT_EQ(journal.progress.back(), c.found == 0 ? 100 : 0) << c.name;
    // Nothing searches again by itself.
    Window().RunUntil([] { return false; }, 1s);
    EXPECT_EQ(journal.lost.size(), c.losses) << c.name;
  }
}

TEST_F(CoreFlowTest, NoUnitGivesTenAttemptsThenStops) {
  Flow::PointLibraryAt("/dev/nonexistent-r7");
  Journal journal;
  AppManager::Instance().Connect();
  ASSERT_TRUE(RunUntil([&] { return !journal.lost.empty() && journal.lost.back().first == 10; }));
  Settle();
  EXPECT_EQ(journal.progress, (std::vector<int>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
  EXPECT_EQ(journal.lost.size(), 10u);
  EXPECT_EQ(journal.lost.back(), std::make_pair(10, 10));
  EXPECT_EQ(journal.found, 0);
}

}  // namespace
