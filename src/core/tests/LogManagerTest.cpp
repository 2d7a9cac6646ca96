#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/events/Events.h"
#include "core/managers/AppManager.h"
#include "core/managers/LogManager.h"
#include "device/r7.h"
#include "platform/ProgramPaths.h"
#include "storage/OutdoorLog.h"

namespace {

using namespace Halvo::Outdoor;
namespace fs = std::filesystem;
using Halvo::SwToolkit::time_type;
using Halvo::SwToolkit::TValueEventObserverProxy;

r7_track_header Header(int year, int month, int day, int hour, int minute, int second, int points,
                       int duration) {
  r7_track_header h{};
  h.Year = year;
  h.Month = month;
  h.Day = day;
  h.Hour = hour;
  h.Minute = minute;
  h.Second = second;
  h.PointCount = points;
  h.LogLong14 = duration;
  h.LogLong29 = 1234;
  h.LogWord8 = 10;
  h.LogWord10 = 11;
  h.LogShort18 = 500;
  h.LogShort20 = -3;
  h.LogShort25 = 7;
  h.LogWord27 = 9;
  return h;
}

// Stands in for the device manager: answers the events it would observe.
class UnitStandIn {
 public:
  UnitStandIn()
      : content_(this, &UnitStandIn::OnContent),
        download_(this, &UnitStandIn::OnDownload),
        ready_(this, &UnitStandIn::OnReady),
        remove_(this, &UnitStandIn::OnRemove),
        grid_(this, &UnitStandIn::OnGrid),
        times_(this, &UnitStandIn::OnAddTimes) {}

  std::vector<r7_track_header> headers;
  std::vector<int> downloaded;  // device indexes, in request order
  int contentRequests = 0;
  int ready = 0;
  int removed = 0;
  std::size_t lastGridSize = 0;
  std::vector<std::pair<OutdoorLog*, int>> timesAsked;  // log, device index

  // What the device manager does for a content request: one event per header, then the end.
  void DeliverHeaders() {
    for (int i = 0; i < static_cast<int>(headers.size()); ++i) {
      Raise<ev_DeviceLogHeaderRead>(i, static_cast<int>(headers.size()), headers.data());
    }
    Raise<ev_DeviceContentRead>();
  }

  // What the device manager does for a finished download.
  static void Store(OutdoorLog* log) {
    log->LogStatus().Set(LogStatusValue::kDownloaded);
    log->Samples().Set(std::vector<OutdoorSampleData>(log->Samples().Get().size(),
                                                      OutdoorSampleData{1, 2, 47, 8, 0, 0, 400}));
    log->SampleTimes().Set(std::vector<SampleTime>(log->Samples().Get().size()));
    log->Save();
    Raise<ev_DownloadingFinished>();
  }

  std::vector<OutdoorLog*> pending;

 private:
  void OnContent(const ev_GetDeviceContent::EventType&) { ++contentRequests; }
  void OnDownload(const ev_DownloadLogEvent& e) {
    downloaded.push_back(e->index);
    pending.push_back(e->log);
  }
  void OnReady(const ev_DeviceReadyEvent&) { ++ready; }
  void OnRemove(const ev_RemoveFromGrid::EventType&) { ++removed; }
  void OnGrid(const ev_PopulateGrid::EventType& e) { lastGridSize = e->logs.size(); }
  void OnAddTimes(const ev_AddLogTimesEvent& e) { timesAsked.emplace_back(e->log, e->index); }

  TValueEventObserverProxy<UnitStandIn, ev_GetDeviceContent> content_;
  TValueEventObserverProxy<UnitStandIn, ev_DownloadLogEvent> download_;
  TValueEventObserverProxy<UnitStandIn, ev_DeviceReadyEvent> ready_;
  TValueEventObserverProxy<UnitStandIn, ev_RemoveFromGrid> remove_;
  TValueEventObserverProxy<UnitStandIn, ev_PopulateGrid> grid_;
  TValueEventObserverProxy<UnitStandIn, ev_AddLogTimesEvent> times_;
};

class LogManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = Halvo::Platform::ProgramPaths::ForRunningProgram().Executable().parent_path() /
            "log-manager-test";
    fs::remove_all(root_);
    fs::create_directories(root_);
    LogManager::Instance().SetRootFolder(root_);
    LogManager::Instance().clear();
  }
  void TearDown() override { LogManager::Instance().clear(); }

  fs::path Folder() const { return root_ / "DEVICE05180099"; }
  void Found() { Raise<ev_DeviceFound>(93, "05180099", "DEVICE"); }
  std::vector<std::string> DatFiles() const {
    std::vector<std::string> names;
    for (const auto& f : fs::directory_iterator(Folder())) {
      if (f.path().extension() == ".dat") {
        names.push_back(f.path().filename().string());
      }
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path root_;
};

TEST_F(LogManagerTest, NewHeadersBecomeHeaderOnlyLogsAndAreDownloadedInStartOrder) {
  UnitStandIn unit;
  unit.headers = {Header(2009, 6, 14, 7, 12, 5, 3, 100), Header(2008, 1, 2, 3, 4, 5, 2, 50),
                  Header(2009, 6, 14, 7, 12, 5, 4, 200)};  // same second as the first
  Found();
  EXPECT_EQ(unit.contentRequests, 1);
  unit.DeliverHeaders();
  EXPECT_EQ(DatFiles(), (std::vector<std::string>{"080102030405.dat", "090614071205.dat",
                                                  "090614071205_2.dat"}));
  ASSERT_EQ(unit.downloaded.size(), 3u);
  EXPECT_EQ(unit.downloaded[0], 1);  // the oldest log first
  EXPECT_EQ(LogManager::Instance().DeviceLogCount(), 3);
  EXPECT_FALSE(LogManager::Instance().AllDownloaded());

  OutdoorLog* first = unit.pending.front();
  EXPECT_EQ(first->Samples().Get().size(), 2u);  // sized from the header's point count
  EXPECT_EQ(first->LogStatus().Get(), LogStatusValue::kHeaderOnly);
  EXPECT_EQ(first->Duration().Get(), 50.0);
  EXPECT_EQ(first->MinAltitude().Get(), -3.0);
  for (OutdoorLog* log : unit.pending) {
    UnitStandIn::Store(log);
  }
  EXPECT_TRUE(LogManager::Instance().AllDownloaded());
  EXPECT_EQ(unit.ready, 1);
  EXPECT_EQ(unit.lastGridSize, 3u);
}

TEST_F(LogManagerTest, ReconnectReusesStoredLogsAndMatchesSameSecondLogsByStatistics) {
  UnitStandIn unit;
  unit.headers = {Header(2009, 6, 14, 7, 12, 5, 3, 100), Header(2009, 6, 14, 7, 12, 5, 4, 200)};
  Found();
  unit.DeliverHeaders();
  for (OutdoorLog* log : unit.pending) {
    UnitStandIn::Store(log);
  }
  unit.pending.clear();
  unit.downloaded.clear();
  unit.ready = 0;

  // The unit lost one log and reports the other: nothing to download, the lost one hidden.
  unit.headers = {Header(2009, 6, 14, 7, 12, 5, 4, 200)};
  AppManager::Instance().Connect();
  Found();
  unit.DeliverHeaders();
  EXPECT_TRUE(unit.downloaded.empty());
  EXPECT_EQ(unit.ready, 1);
  int listed = 0, ignored = 0;
  for (const auto& [start, log] : LogManager::Instance().Logs()) {
    (log->Ignore().Get() == 0 ? listed : ignored)++;
  }
  EXPECT_EQ(listed, 1);
  EXPECT_EQ(ignored, 1);
  EXPECT_EQ(DatFiles().size(), 2u);
}

TEST_F(LogManagerTest, LogsStoredWithoutTimesAreAskedForThemAfterTheNewLogsAndThenTheUnitIsReady) {
  UnitStandIn unit;
  unit.headers = {Header(2009, 6, 14, 7, 12, 5, 3, 100), Header(2009, 6, 15, 7, 12, 5, 4, 200)};
  Found();
  unit.DeliverHeaders();
  for (OutdoorLog* log : unit.pending) {
    UnitStandIn::Store(log);
  }
  // As a version without times stored it: the first log has none.
  OutdoorLog* old = unit.pending.front();
  old->SampleTimes().Set({});
  old->Save();
  unit.pending.clear();
  unit.ready = 0;

  // The second log is new on the unit now: it comes first, the times after it.
  unit.headers = {Header(2009, 6, 14, 7, 12, 5, 3, 100), Header(2009, 6, 16, 7, 0, 0, 5, 50)};
  AppManager::Instance().Connect();
  Found();
  unit.DeliverHeaders();
  EXPECT_TRUE(unit.timesAsked.empty());
  ASSERT_EQ(unit.pending.size(), 1u);
  UnitStandIn::Store(unit.pending.front());
  ASSERT_EQ(unit.timesAsked.size(), 1u);
  EXPECT_EQ(unit.timesAsked[0].second, 0);  // its index on the unit
  EXPECT_EQ(unit.timesAsked[0].first->StartTime().Get().day, 14);
  EXPECT_EQ(unit.ready, 0) << "ready before the times are in";
  Raise<ev_LogTimesRead>(unit.timesAsked[0].first, true);
  EXPECT_EQ(unit.ready, 1);

  // Once they are asked for, a later end of a download does not ask again.
  Raise<ev_DownloadingFinished>();
  EXPECT_EQ(unit.timesAsked.size(), 1u);
}

TEST_F(LogManagerTest, InterruptedDownloadIsPurgedAtTheNextConnection) {
  UnitStandIn unit;
  unit.headers = {Header(2010, 1, 1, 0, 0, 0, 5, 10)};
  Found();
  unit.DeliverHeaders();
  ASSERT_EQ(DatFiles().size(), 1u);
  // The unit goes away before the download finished.
  LogManager::Instance().clear();
  ASSERT_EQ(DatFiles().size(), 1u);
  unit.downloaded.clear();
  Found();  // purges the header-only file
  EXPECT_TRUE(DatFiles().empty());
  unit.DeliverHeaders();
  EXPECT_EQ(unit.downloaded, std::vector<int>{0});  // downloaded again
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(LogManagerTest, UnreadableFilesAreSetAsideAndNoneOverwritesAnEarlierOne) {
  fs::create_directories(Folder());
  UnitStandIn unit;
  for (const char* content : {"first damaged", "second damaged", "third damaged"}) {
    std::ofstream(Folder() / "100101000000.dat") << content;
    AppManager::Instance().Connect();
    Found();
    EXPECT_TRUE(DatFiles().empty()) << content;
  }
  EXPECT_EQ(ReadText(Folder() / "100101000000.dat.damaged"), "first damaged");
  EXPECT_EQ(ReadText(Folder() / "100101000000_2.dat.damaged"), "second damaged");
  EXPECT_EQ(ReadText(Folder() / "100101000000_3.dat.damaged"), "third damaged");
}

TEST_F(LogManagerTest, OpeningTheFolderRemovesWhatKilledSavesLeftAndNothingElse) {
  fs::create_directories(Folder());
  const std::vector<std::string> leftovers = {"090614071205.dat.tmpa1b2c3d4",
                                              "090614071205_2.dat.tmpzzzzzzzz"};
  const std::vector<std::string> kept = {"notes.tmpa1b2c3d4", "090614071205.dat.tmpA1B2C3D4",
                                         "090614071205.dat.tmpabc", "090614071205.bmp"};
  for (const auto& names : {leftovers, kept}) {
    for (const std::string& name : names) {
      std::ofstream(Folder() / name) << "partial";
    }
  }
  UnitStandIn unit;
  Found();
  for (const std::string& name : leftovers) {
    EXPECT_FALSE(fs::exists(Folder() / name)) << name;
  }
  for (const std::string& name : kept) {
    EXPECT_TRUE(fs::exists(Folder() / name)) << name;
  }
}

TEST_F(LogManagerTest, ImplausiblePointCountGetsNoPlaceholderSamples) {
  UnitStandIn unit;
  unit.headers = {Header(2011, 2, 3, 4, 5, 6, 0x7FFFFFFF, 10), Header(2011, 2, 3, 4, 5, 7, -5, 10)};
  Found();
  unit.DeliverHeaders();
  ASSERT_EQ(unit.pending.size(), 2u);
  for (OutdoorLog* log : unit.pending) {
    EXPECT_TRUE(log->Samples().Get().empty());
  }
}

TEST(LogManagerNames, FileStemIsTwoDigitFields) {
  EXPECT_EQ(LogManager::FileStem(time_type{2009, 6, 14, 7, 12, 5, 0}), "090614071205");
  EXPECT_EQ(LogManager::FileStem(time_type{2000, 12, 31, 23, 59, 59, 0}), "001231235959");
}

}  // namespace
