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

#include "core/events/Events.h"
#include "core/managers/AppManager.h"
#include "core/managers/DeviceManager.h"
#include "core/managers/LogManager.h"
#include "platform/ProgramPaths.h"
#include "platform/SettingsFile.h"
#include "simulator/Scenario.h"
#include "simulator/testing/SimProcess.h"
#include "storage/OutdoorLog.h"
#include "toolkit/FunctorMgr.h"
#include "toolkit/testing/ReceiverQueue.h"

namespace {

using namespace Halvo::Outdoor;
namespace fs = std::filesystem;
using Halvo::SwToolkit::TValueEventObserverProxy;
using namespace std::chrono_literals;

constexpr int kSimPort = 200;

fs::path BinFolder() {
  return Halvo::Platform::ProgramPaths::ForRunningProgram().Executable().parent_path();
}

// Everything the managers announce, in order.
class Journal {
 public:
  Journal()
      : progress_(this, &Journal::OnProgress),
        lost_(this, &Journal::OnLost),
        ready_(this, &Journal::OnReady),
        header_(this, &Journal::OnHeader),
        content_(this, &Journal::OnContent),
        download_(this, &Journal::OnDownload),
        found_(this, &Journal::OnFound),
        message_(this, &Journal::OnMessage) {}

  std::vector<int> progress;
  std::vector<std::pair<int, int>> lost;  // attempts, maximum
  std::vector<int> headers;
  std::vector<std::string> messages;
  int ready = 0;
  int contentRead = 0;
  int downloads = 0;
  int found = 0;

 private:
  void OnProgress(const ev_DownloadingProgressEvent& e) { progress.push_back(e->percent); }
  void OnLost(const ev_DeviceLostEvent& e) { lost.emplace_back(e->attempts, e->maximum); }
  void OnReady(const ev_DeviceReadyEvent&) { ++ready; }
  void OnHeader(const ev_DeviceLogHeaderReadEvent& e) { headers.push_back(e->index); }
  void OnContent(const ev_DeviceContentReadEvent&) { ++contentRead; }
  void OnDownload(const ev_DownloadLogEvent&) { ++downloads; }
  void OnFound(const ev_DeviceFound::EventType&) { ++found; }
  void OnMessage(const ev_UserMessageEvent& e) { messages.emplace_back(e->text); }

  TValueEventObserverProxy<Journal, ev_DownloadingProgressEvent> progress_;
  TValueEventObserverProxy<Journal, ev_DeviceLostEvent> lost_;
  TValueEventObserverProxy<Journal, ev_DeviceReadyEvent> ready_;
  TValueEventObserverProxy<Journal, ev_DeviceLogHeaderReadEvent> header_;
  TValueEventObserverProxy<Journal, ev_DeviceContentReadEvent> content_;
  TValueEventObserverProxy<Journal, ev_DownloadLogEvent> download_;
  TValueEventObserverProxy<Journal, ev_DeviceFound> found_;
  TValueEventObserverProxy<Journal, ev_UserMessageEvent> message_;
};

class CoreFlowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Halvo::SwToolkit::FunctorMgr::Instance().SetReceiver(&Window(),
                                                         Halvo::SwToolkit::FunctorMgr::kMessage);
    // Managers in the program's order of creation.
    AppManager::Instance();
    LogManager::Instance().SetRootFolder(Root());
    DeviceManager::Instance();
  }

  static Halvo::Testing::ReceiverQueue& Window() {
    static Halvo::Testing::ReceiverQueue window;
    return window;
  }
  static fs::path Root() { return BinFolder() / "core-flow-logs"; }
  static Halvo::Platform::SettingsFile Settings() {
    return Halvo::Platform::SettingsFile(
        Halvo::Platform::ProgramPaths::ForRunningProgram().SettingsFile());
  }

  void SetUp() override {
    std::error_code ec;
    fs::remove_all(Root(), ec);
    fs::create_directories(Root());
  }

  // Starts a simulated unit and points the library's forced port at it.
  std::unique_ptr<Halvo::Testing::SimProcess> StartUnit(std::vector<std::string> arguments = {}) {
    auto sim = std::make_unique<Halvo::Testing::SimProcess>(BinFolder() / "r7sim", arguments);
    EXPECT_FALSE(sim->DevicePath().empty()) << "r7sim did not start";
    auto settings = Settings();
    settings.WriteString("Port Names", "COM" + std::to_string(kSimPort), sim->DevicePath());
    settings.WriteInteger("Port Settings", "ForcePortNr", kSimPort);
    return sim;
  }

  // Runs the window thread until the condition holds; false after the time-out.
  bool RunUntil(const std::function<bool()>& done, std::chrono::seconds timeout = 60s) {
    return Window().RunUntil(done, timeout);
  }

  // Lets the worker finish what it has queued, and the window thread what was posted.
  void Settle() {
    for (int i = 0; i < 50; ++i) {
      Window().RunUntil([] { return false; }, 100ms);
      if (DeviceManager::Instance().Idle() && Window().Pending() == 0) {
        return;
      }
    }
  }

  static std::vector<fs::path> Files(const std::string& extension) {
    std::vector<fs::path> files;
    for (const auto& dir : fs::directory_iterator(Root())) {
      for (const auto& file : fs::directory_iterator(dir.path())) {
        if (file.path().extension() == extension) {
          files.push_back(file.path());
        }
      }
    }
    return files;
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
  ASSERT_GT(headerOnly(), 0);

  // Plugged in again: the interrupted logs are purged and downloaded whole.
  auto healthy = StartUnit();
  Journal again;
  AppManager::Instance().Connect();
  ASSERT_TRUE(RunUntil([&] { return again.ready > 0; }));
  Settle();
  EXPECT_EQ(headerOnly(), 0);
  EXPECT_EQ(Files(".dat").size(), Halvo::Simulator::LoadSampleScenario().scenario->logs.size());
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
  // The index table names a third slot that holds no log: its header cannot be read.
  const fs::path scenario = Root() / "broken-third.json";
  std::ofstream(scenario) << R"({"serial": "05180002", "indexTable": [1, 2, 3], "logs": [
      {"slot": 1, "id": 1, "start": "2010-01-01 10:00:00", "points": [[0, 47.0, 8.0, 400, 0, 0]]},
      {"slot": 2, "id": 2, "start": "2010-01-02 10:00:00", "points": [[0, 47.1, 8.1, 410, 0, 0]]}]})";
  auto sim = StartUnit({"--scenario", scenario.string()});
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

TEST_F(CoreFlowTest, NoUnitGivesTenAttemptsThenStops) {
  auto settings = Settings();
  settings.WriteString("Port Names", "COM" + std::to_string(kSimPort), "/dev/nonexistent-r7");
  settings.WriteInteger("Port Settings", "ForcePortNr", kSimPort);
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
