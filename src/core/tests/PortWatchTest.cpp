// SPDX-License-Identifier: GPL-3.0-or-later
// Plugging the unit in while the program waits: the real managers, the real libr7.so, r7sim
// on a pseudo-terminal, and the port watcher on a folder of links named in "Port Names".
#include "core/managers/PortWatch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/events/StringTable.h"
#include "core/testing/FlowHarness.h"
#include "platform/UniqueFd.h"
#include "simulator/Scenario.h"
#include "testing/SimProcess.h"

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

// A pseudo-terminal whose master never unlocked it: a serial node that nobody can open.
class LockedPort {
 public:
  LockedPort() : master_(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    if (master_.valid() && ::grantpt(master_.get()) == 0) {
      const char* name = ::ptsname(master_.get());
      path_ = name != nullptr ? name : "";
    }
  }
  const std::string& Path() const { return path_; }

 private:
  Halvo::Platform::UniqueFd master_;
  std::string path_;
};

class PortWatchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Flow::StartManagers(Window(), Root()); }

  static Halvo::SwToolkit::ReceiverQueue& Window() { return Flow::Window(); }
  static fs::path Root() { return Halvo::Testing::BinFolder() / "port-watch-logs"; }
  static fs::path Links() { return Halvo::Testing::BinFolder() / "port-watch-links"; }
  // Where the user's settings say the unit's port is; absent until it is plugged in.
  static fs::path UnitPort() { return Links() / "usb-R7_unit-if00-port0"; }

  void SetUp() override {
    for (const fs::path& folder : {Root(), Links()}) {
      Flow::MakeEmpty(folder);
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

  // Plugs the unit in at the unit's port, connects and runs until every log is stored.
  void ConnectUntilReady(const std::string& device, Journal& journal) {
    fs::create_symlink(device, UnitPort());
    AppManager::Instance().Connect();
    ASSERT_TRUE(RunUntil([&] { return journal.ready > 0; }));
    Flow::Settle(Window());
  }

  static std::unique_ptr<SimProcess> StartSim(const std::vector<std::string>& arguments = {}) {
    auto sim = std::make_unique<SimProcess>(Halvo::Testing::BinFolder() / "r7sim", arguments);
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

TEST_F(PortWatchTest, PortAppearingWhileUnitIsConnectedIsLeftAlone) {
  auto sim = StartSim();
  Journal journal;
  ASSERT_NO_FATAL_FAILURE(ConnectUntilReady(sim->DevicePath(), journal));

  // A second unit plugged in beside the first, on a port of its own.
  const fs::path secondPort = Links() / "usb-R7_second-if00-port0";
  Flow::Settings().WriteString("Port Names", "COM201", secondPort.string());
  auto second = StartSim();
  Journal after;
  SearchStarts searches;
  fs::create_symlink(second->DevicePath(), secondPort);
  RunFor(1s);
  EXPECT_TRUE(searches.times.empty());
  EXPECT_TRUE(after.messages.empty());
  EXPECT_TRUE(after.lost.empty());
  EXPECT_FALSE(watch_->Idle());
  Flow::Settings().DeleteKey("Port Names", "COM201");
}

// Once every log is stored nothing talks to the unit, so pulling it out loses nothing the
// device manager would notice: the watch tells the loss, and plugging it in again still
// starts a search.
TEST_F(PortWatchTest, UnitPulledOutAfterEveryLogIsStoredIsSearchedWhenPluggedInAgain) {
  Journal journal;
  {
    auto sim = StartSim();
    ASSERT_NO_FATAL_FAILURE(ConnectUntilReady(sim->DevicePath(), journal));
    fs::remove(UnitPort());
  }
  RunFor(300ms);
  EXPECT_TRUE(watch_->Idle());
  ASSERT_FALSE(journal.lost.empty()) << "the window would go on showing the unit";
  EXPECT_EQ(journal.lost.back(), std::make_pair(10, 10));

  auto again = StartSim();
  SearchStarts searches;
  const int readyBefore = journal.ready;
  fs::create_symlink(again->DevicePath(), UnitPort());
  ASSERT_TRUE(RunUntil([&] { return journal.ready > readyBefore; }));
  EXPECT_EQ(searches.times.size(), 1u);
  EXPECT_EQ(journal.found, 2);
  EXPECT_EQ(journal.finished, static_cast<int>(SampleLogCount())) << "a log was fetched twice";
}

// A node that is no serial port under the unit's name, or a port that no search would try
// (no COM number), is refused without a search; a port that cannot be opened (a
// pseudo-terminal still locked by its master) costs one search of ten attempts, not an
// endless one.
TEST_F(PortWatchTest, NodesThatAreNoUnitStartNoEndlessSearching) {
  Journal journal;
  SearchUntilGivenUp(journal);
  SearchStarts searches;

  const LockedPort stray;
  const LockedPort locked;
  ASSERT_FALSE(stray.Path().empty());
  ASSERT_FALSE(locked.Path().empty());
  fs::create_symlink("/dev/null", UnitPort());
  std::ofstream(Links() / "notes.txt") << "no port";
  fs::create_directory(Links() / "folder");
  fs::create_symlink(stray.Path(), Links() / "port-without-number");
  RunFor(1s);
  EXPECT_TRUE(searches.times.empty()) << "a node that is no unit's port started a search";

  const std::size_t lostBefore = journal.lost.size();
  fs::remove(UnitPort());
  fs::create_symlink(locked.Path(), UnitPort());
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
