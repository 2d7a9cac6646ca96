// Plugging the unit in while the program waits: the real managers, the real libr7.so, r7sim
// on a pseudo-terminal, and the port watcher on a folder of links named in "Port Names".
#include "core/managers/PortWatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/events/StringTable.h"
#include "core/testing/FlowHarness.h"
#include "simulator/Scenario.h"
#include "simulator/testing/SimProcess.h"

namespace {

using namespace Halvo::Outdoor;
namespace fs = std::filesystem;
namespace Flow = Halvo::Testing::FlowHarness;
using Halvo::Communication::PortNames;
using Halvo::Testing::Journal;
using Halvo::Testing::SimProcess;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// When each search started (heard after the device manager, which queues the search on its
// worker after letting the window settle for 200 ms), and when each message was raised.
class SearchStarts {
 public:
  SearchStarts() : look_(this, &SearchStarts::OnLook), message_(this, &SearchStarts::OnMessage) {}
  std::vector<Clock::time_point> times;
  std::vector<Clock::time_point> messages;

 private:
  void OnLook(const ev_LookForDevices::EventType&) { times.push_back(Clock::now()); }
  void OnMessage(const ev_UserMessageEvent&) { messages.push_back(Clock::now()); }
  Halvo::SwToolkit::TValueEventObserverProxy<SearchStarts, ev_LookForDevices> look_;
  Halvo::SwToolkit::TValueEventObserverProxy<SearchStarts, ev_UserMessageEvent> message_;
};

class PortWatchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Flow::StartManagers(Window(), Root()); }

  static Halvo::Testing::ReceiverQueue& Window() {
    static Halvo::Testing::ReceiverQueue window;
    return window;
  }
  static fs::path Root() { return Flow::BinFolder() / "port-watch-logs"; }
  static fs::path Links() { return Flow::BinFolder() / "port-watch-links"; }
  // Where the user's settings say the unit's port is; absent until it is plugged in.
  static fs::path UnitPort() { return Links() / "usb-R7_unit-if00-port0"; }

  void SetUp() override {
    for (const fs::path& folder : {Root(), Links()}) {
      std::error_code ec;
      fs::remove_all(folder, ec);
      fs::create_directories(folder);
    }
    Flow::PointLibraryAt(UnitPort().string());
    // The program's own watch, but without the machine's ports, which tests do not own.
    watch_ = std::make_unique<PortWatch>(
        PortNames(Halvo::Platform::ProgramPaths::ForRunningProgram().SettingsFile()), false);
    ASSERT_TRUE(watch_->Watching());
  }

  void TearDown() override {
    watch_.reset();
    Flow::Settle(Window());
  }

  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 60s) {
    return Window().RunUntil(done, timeout);
  }
  // Runs the window thread for a while, whatever happens.
  void RunFor(std::chrono::milliseconds time) {
    Window().RunUntil([] { return false; }, time);
  }

  // Searches, as at start-up, until "Device not found.".
  void SearchUntilGivenUp(Journal& journal) {
    const std::size_t before = journal.lost.size();
    AppManager::Instance().Connect();
    ASSERT_TRUE(RunUntil([&] {
      return journal.lost.size() > before &&
             journal.lost.back().first == journal.lost.back().second;
    }));
    Flow::Settle(Window());
    ASSERT_TRUE(watch_->Idle());
  }

  static std::unique_ptr<SimProcess> StartSim(const std::vector<std::string>& arguments = {}) {
    auto sim = std::make_unique<SimProcess>(Flow::BinFolder() / "r7sim", arguments);
    EXPECT_FALSE(sim->DevicePath().empty()) << "r7sim did not start";
    return sim;
  }

  static std::size_t SampleLogCount() {
    const auto scenario = Halvo::Simulator::LoadSampleScenario();
    return scenario.scenario ? scenario.scenario->logs.size() : 0;
  }

  static bool Said(const Journal& journal, const std::string& text) {
    return std::find(journal.messages.begin(), journal.messages.end(), text) !=
           journal.messages.end();
  }

  std::unique_ptr<PortWatch> watch_;
};

TEST_F(PortWatchTest, UnitPluggedInAfterDeviceNotFoundIsSearchedAndEveryLogDownloaded) {
  Journal journal;
  SearchUntilGivenUp(journal);
  SearchStarts searches;

  auto sim = StartSim();
  const Clock::time_point plugged = Clock::now();
  fs::create_symlink(sim->DevicePath(), UnitPort());
  ASSERT_TRUE(RunUntil([&] { return journal.ready > 0; })) << "the unit was never ready";

  // The first message after the link is the new port's, raised just before the search.
  ASSERT_FALSE(searches.messages.empty());
  ASSERT_FALSE(searches.times.empty());
  const auto toSearch =
      std::chrono::duration_cast<std::chrono::microseconds>(searches.messages.front() - plugged);
  const auto toWorker =
      std::chrono::duration_cast<std::chrono::milliseconds>(searches.times.front() - plugged);
  std::printf("port appeared -> search started: %.2f ms; worker searching after %lld ms\n",
              static_cast<double>(toSearch.count()) / 1000.0,
              static_cast<long long>(toWorker.count()));
  RecordProperty("PortToSearchUs", static_cast<int>(toSearch.count()));
  EXPECT_LT(toWorker, 1s);
  EXPECT_TRUE(Said(journal, FormatStr(kStrNewPortFound, UnitPort().string())));
  EXPECT_EQ(journal.found, 1);
  EXPECT_EQ(Flow::Files(Root(), ".dat").size(), SampleLogCount());
  EXPECT_EQ(journal.finished, static_cast<int>(SampleLogCount()));
}

// The unit's own link appearing again (a second udev run, a re-made link) while it is
// connected changes nothing.
TEST_F(PortWatchTest, PortAppearingWhileUnitIsConnectedIsLeftAlone) {
  auto sim = StartSim();
  fs::create_symlink(sim->DevicePath(), UnitPort());
  Journal journal;
  AppManager::Instance().Connect();
  ASSERT_TRUE(RunUntil([&] { return journal.ready > 0; }));
  Flow::Settle(Window());

  Journal after;
  SearchStarts searches;
  fs::remove(UnitPort());
  RunFor(100ms);
  fs::create_symlink(sim->DevicePath(), UnitPort());
  RunFor(1s);
  EXPECT_TRUE(searches.times.empty());
  EXPECT_TRUE(after.messages.empty());
  EXPECT_TRUE(after.lost.empty());
  EXPECT_FALSE(watch_->Idle());
}

// A node that is no serial port under the unit's name, or a port that no search would try
// (no COM number), is refused without a search; a port where no unit answers costs one search
// of ten attempts, not an endless one.
TEST_F(PortWatchTest, NodesThatAreNoUnitStartNoEndlessSearching) {
  Journal journal;
  SearchUntilGivenUp(journal);
  SearchStarts searches;

  auto stray = StartSim({"--fault", "silent:*"});
  fs::create_symlink("/dev/null", UnitPort());
  std::ofstream(Links() / "notes.txt") << "no port";
  fs::create_directory(Links() / "folder");
  fs::create_symlink(stray->DevicePath(), Links() / "port-without-number");
  RunFor(1s);
  EXPECT_TRUE(searches.times.empty()) << "a node that is no unit's port started a search";

  const std::size_t lostBefore = journal.lost.size();
  auto hungUp = StartSim({"--fault", "hangup:0"});
  fs::remove(UnitPort());
  fs::create_symlink(hungUp->DevicePath(), UnitPort());
  ASSERT_TRUE(RunUntil([&] {
    return journal.lost.size() > lostBefore &&
           journal.lost.back().first == journal.lost.back().second;
  }));
  RunFor(1s);
  EXPECT_EQ(searches.times.size(), static_cast<std::size_t>(DeviceManager::kMaximumAttempts));
  EXPECT_EQ(journal.lost.size() - lostBefore,
            static_cast<std::size_t>(DeviceManager::kMaximumAttempts));
  EXPECT_EQ(journal.found, 0);
  EXPECT_TRUE(watch_->Idle());
}

}  // namespace
