// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/events/Events.h"
#include "core/managers/AppManager.h"
#include "core/managers/LogManager.h"
#include "device/r7.h"
#include "platform/ProgramPaths.h"
#include "storage/LogFile.h"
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
  // Finishes every download asked for so far.
  void StorePending() const {
    for (OutdoorLog* log : pending) {
      Store(log);
    }
  }
  // Forgets what was asked and told, for the next connection.
  void Forget() {
    pending.clear();
    downloaded.clear();
    ready = 0;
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

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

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
  // A connection that lists the unit's logs and stores each new one.
  void DownloadAll(UnitStandIn& unit) {
    Found();
    unit.DeliverHeaders();
    unit.StorePending();
  }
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

  // A placeholder on the disk holds no samples: it never looks like a stored track.
  for (const std::string& name : DatFiles()) {
    EXPECT_FALSE(Halvo::Storage::LogFile((Folder() / name).string()).ByteCount("SAMPLES")) << name;
  }
  OutdoorLog* first = unit.pending.front();
  EXPECT_EQ(first->Samples().Get().size(), 2u);  // sized from the header's point count
  EXPECT_EQ(first->LogStatus().Get(), LogStatusValue::kHeaderOnly);
  EXPECT_EQ(first->Duration().Get(), 50.0);
  EXPECT_EQ(first->MinAltitude().Get(), -3.0);
  unit.StorePending();
  EXPECT_TRUE(LogManager::Instance().AllDownloaded());
  EXPECT_EQ(unit.ready, 1);
  EXPECT_EQ(unit.lastGridSize, 3u);
}

TEST_F(LogManagerTest, ReconnectReusesStoredLogsAndMatchesSameSecondLogsByStatistics) {
  UnitStandIn unit;
  unit.headers = {Header(2009, 6, 14, 7, 12, 5, 3, 100), Header(2009, 6, 14, 7, 12, 5, 4, 200)};
  DownloadAll(unit);
  unit.Forget();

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
  DownloadAll(unit);
  // As a version without times stored it: the first log has none.
  OutdoorLog* old = unit.pending.front();
  old->SampleTimes().Set({});
  old->Save();
  unit.Forget();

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

TEST_F(LogManagerTest, InterruptedDownloadGoesWithTheConnectionAndIsDownloadedAgain) {
  UnitStandIn unit;
  unit.headers = {Header(2010, 1, 1, 0, 0, 0, 5, 10)};
  Found();
  unit.DeliverHeaders();
  ASSERT_EQ(DatFiles().size(), 1u);
  // The unit goes away before the download finished: the placeholder goes with it.
  LogManager::Instance().clear();
  EXPECT_TRUE(DatFiles().empty());
  // One that a killed run left behind is purged when the folder is opened.
  {
    OutdoorLog left((Folder() / "100101000000.dat").string());
    left.LogFileName().Set((Folder() / "100101000000.dat").string().c_str());
    left.StartTime().Set(time_type{2010, 1, 1, 0, 0, 0, 0});
    left.LogStatus().Set(LogStatusValue::kHeaderOnly);
  }
  ASSERT_EQ(DatFiles().size(), 1u);
  unit.Forget();
  Found();
  EXPECT_TRUE(DatFiles().empty());
  unit.DeliverHeaders();
  EXPECT_EQ(unit.downloaded, std::vector<int>{0});  // downloaded again
}

// A download whose log could not be saved (a full disk) leaves the log header-only: the
// connection still comes to an end, and the log is fetched again at the next one.
TEST_F(LogManagerTest, ALogThatCouldNotBeStoredEndsTheConnectionAndComesAgain) {
  UnitStandIn unit;
  unit.headers = {Header(2010, 1, 1, 0, 0, 0, 5, 10), Header(2010, 1, 2, 0, 0, 0, 5, 10)};
  Found();
  unit.DeliverHeaders();
  ASSERT_EQ(unit.pending.size(), 2u);
  UnitStandIn::Store(unit.pending[0]);
  EXPECT_EQ(unit.ready, 0);
  Raise<ev_DownloadingFinished>();  // the second came back, not stored
  EXPECT_EQ(unit.ready, 1);
  EXPECT_FALSE(LogManager::Instance().AllDownloaded());

  unit.Forget();
  AppManager::Instance().Connect();
  EXPECT_EQ(DatFiles(), std::vector<std::string>{"100101000000.dat"});
  Found();
  unit.DeliverHeaders();
  EXPECT_EQ(unit.downloaded, std::vector<int>{1});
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

// A stored log whose file no longer matches its own counts is set aside whole, never
// rewritten, shrunk or deleted, and downloaded again while the unit still has it.
TEST_F(LogManagerTest, DamagedLogFilesAreSetAsideAndDownloadedAgain) {
  auto replaced = [](std::string bytes, const std::string& from, const std::string& to) {
    const auto at = bytes.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? bytes : bytes.replace(at, from.size(), to);
  };
  const struct {
    const char* name;
    std::function<std::string(const std::string&)> damage;
  } cases[] = {
      {"truncated by one byte", [](const std::string& b) { return b.substr(0, b.size() - 1); }},
      {"cut inside the track", [](const std::string& b) { return b.substr(0, b.size() - 100); }},
      {"sample count edited",
       [&](const std::string& b) { return replaced(b, "SAMPLES 280", "SAMPLES 224"); }},
      {"status that is no number",
       [&](const std::string& b) { return replaced(b, "LOGSTATUS 1", "LOGSTATUS x"); }},
      {"status out of range",
       [&](const std::string& b) { return replaced(b, "LOGSTATUS 1", "LOGSTATUS 7"); }},
      {"bad start time",
       [](std::string b) {
         // The start time's bytes: the blob begins at the header's offset.
         const auto entry = b.find("STARTTIME 14 ");
         const std::size_t blob =
             static_cast<unsigned char>(b[4]) | static_cast<unsigned char>(b[5]) << 8;
         const std::size_t at = blob + std::stoul(b.substr(entry + 13));
         b[at + 2] = 13;  // month 13
         return b;
       }},
      {"header length of 4 GB",
       [](std::string b) {
         std::fill(b.begin() + 4, b.begin() + 8, '\xFF');
         return b;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Folder());
    UnitStandIn unit;
    unit.headers = {Header(2009, 6, 14, 7, 12, 5, 5, 100)};
    Found();
    unit.DeliverHeaders();
    ASSERT_EQ(unit.pending.size(), 1u);
    UnitStandIn::Store(unit.pending[0]);
    LogManager::Instance().clear();
    const fs::path file = Folder() / "090614071205.dat";
    const std::string damaged = c.damage(ReadText(file));
    std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;

    unit.Forget();
    AppManager::Instance().Connect();
    Found();
    EXPECT_EQ(ReadText(Folder() / "090614071205.dat.damaged"), damaged) << "kept whole";
    unit.DeliverHeaders();
    EXPECT_EQ(unit.downloaded, std::vector<int>{0}) << "downloaded again";
    ASSERT_EQ(unit.pending.size(), 1u);
    UnitStandIn::Store(unit.pending[0]);
    LogManager::Instance().clear();
    EXPECT_EQ(OutdoorLog(file.string()).Damage(), "");
    EXPECT_EQ(OutdoorLog(file.string()).Samples().Get().size(), 5u);

    // Without the unit's copy the set-aside file is all there is: it stays.
    unit.headers.clear();
    std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;
    AppManager::Instance().Connect();
    Found();
    unit.DeliverHeaders();
    LogManager::Instance().clear();
    EXPECT_EQ(ReadText(Folder() / "090614071205_2.dat.damaged"), damaged);
    EXPECT_EQ(ReadText(Folder() / "090614071205.dat.damaged"), damaged);
  }
}

TEST_F(LogManagerTest, OpeningTheFolderRemovesWhatKilledSavesLeftAndNothingElse) {
  fs::create_directories(Folder());
  const std::vector<std::string> leftovers = {
      "090614071205.dat.tmpa1b2c3d4", "090614071205_2.dat.tmpzzzzzzzz",
      "090614071205.kml.tmpq1w2e3r4", "090614071205.gpx.tmp00000000"};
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

// ---- stored logs without the unit ------------------------------------------------------------

// What the window would be told of the stored logs shown without a unit.
class StoredView {
 public:
  StoredView() : shown_(this, &StoredView::OnShown), grid_(this, &StoredView::OnGrid) {}
  int times = 0;  // how often stored logs were shown
  ev_StoredLogsShown last;
  LogMapType grid;

 private:
  void OnShown(const ev_StoredLogsShownEvent& e) {
    ++times;
    last = e.Value();
  }
  void OnGrid(const ev_PopulateGrid::EventType& e) { grid = e->logs; }
  TValueEventObserverProxy<StoredView, ev_StoredLogsShownEvent> shown_;
  TValueEventObserverProxy<StoredView, ev_PopulateGrid> grid_;
};

class StoredLogsTest : public LogManagerTest {
 protected:
  void SetUp() override {
    LogManagerTest::SetUp();
    KeepInView();
  }
  void KeepInView() {
    LogManager::Instance().KeepStoredLogsInView(
        LogManager::LastUnitMemory{[this] { return remembered_; },
                                   [this](const std::string& serial) {
                                     remembered_ = serial;
                                     ++rememberings_;
                                   }});
  }
  void TearDown() override {
    LogManager::Instance().KeepStoredLogsInView(std::nullopt);
    LogManagerTest::TearDown();
  }

  // A log as an earlier connection of its unit stored it.
  fs::path Store(const std::string& serial, const std::string& name, time_type start, int status,
                 int ignore = 0) {
    const fs::path folder = root_ / ("DEVICE" + serial);
    fs::create_directories(folder);
    const std::string path = (folder / name).string();
    OutdoorLog log(path);
    log.LogFileName().Set(path.c_str());
    log.LogStatus().Set(status);
    log.Ignore().Set(ignore);
    log.StartTime().Set(start);
    log.Duration().Set(60.0 * start.minute);
    log.Samples().Set(std::vector<OutdoorSampleData>(3, OutdoorSampleData{1, 2, 47, 8, 0, 0, 400}));
    return path;
  }

  // A search with no unit, as the program starts one.
  static void Search() { Raise<ev_LookForDevices>(true); }

  std::string remembered_;
  int rememberings_ = 0;
};

TEST_F(StoredLogsTest, WithoutAUnitItsDownloadedLogsAreShownAsTheyAreAndStayThroughTheSearch) {
  const std::vector<fs::path> downloaded = {
      Store("05180099", "090601100000.dat", {2009, 6, 1, 10, 0, 0, 0}, LogStatusValue::kDownloaded),
      Store("05180099", "090602100000.dat", {2009, 6, 2, 10, 5, 0, 0}, LogStatusValue::kExported),
      // Deleted on the unit since: still a track of this computer's.
      Store("05180099", "090603100000.dat", {2009, 6, 3, 10, 9, 0, 0}, LogStatusValue::kDownloaded,
            1)};
  Store("05180099", "090604100000.dat", {2009, 6, 4, 10, 0, 0, 0}, LogStatusValue::kHeaderOnly);
  std::ofstream(Folder() / "090605100000.dat") << "damaged";
  std::vector<std::string> before;
  for (const fs::path& file : downloaded) {
    before.push_back(ReadText(file));
  }
  remembered_ = "05180099";
  StoredView view;

  Search();
  EXPECT_EQ(view.times, 1);
  EXPECT_EQ(view.last.serial, "05180099");
  EXPECT_EQ(view.last.count, 3);
  EXPECT_EQ(view.last.units, std::vector<std::string>{"05180099"});
  std::vector<fs::path> listed;
  for (const auto& [start, log] : view.grid) {
    listed.emplace_back(log->LogFileName().Text());
  }
  EXPECT_EQ(listed, downloaded);  // by start time; the header-only log is no track yet
  EXPECT_EQ(ReadText(Folder() / "090605100000.dat.damaged"), "damaged");  // set aside as ever
  EXPECT_TRUE(LogManager::Instance().ShowsStoredLogs());
  EXPECT_TRUE(LogManager::Instance().Folder().empty());

  // The search's attempts and their retries keep the same logs: nothing is loaded again.
  const LogMapType shown = LogManager::Instance().Logs();
  Raise<ev_DeviceLost>(1, 10);
  AppManager::Instance().Connect();
  Search();
  Raise<ev_DeviceLost>(10, 10);
  EXPECT_EQ(view.times, 1);
  EXPECT_EQ(LogManager::Instance().Logs(), shown);

  // Nothing was written to them: another program may write them meanwhile.
  LogManager::Instance().KeepStoredLogsInView(std::nullopt);
  EXPECT_TRUE(LogManager::Instance().Logs().empty());
  for (std::size_t i = 0; i < downloaded.size(); ++i) {
    EXPECT_EQ(ReadText(downloaded[i]), before[i]) << downloaded[i];
  }
  EXPECT_TRUE(fs::exists(Folder() / "090604100000.dat"));
}

TEST_F(StoredLogsTest, TheUnitShownIsTheLastConnectedElseTheLastChangedAndTheUserMayChoose) {
  using namespace std::chrono_literals;
  Store("05180001", "100101000000.dat", {2010, 1, 1, 0, 0, 0, 0}, LogStatusValue::kDownloaded);
  Store("05180002", "110101000000.dat", {2011, 1, 1, 0, 0, 0, 0}, LogStatusValue::kDownloaded);
  Store("05180002", "110102000000.dat", {2011, 1, 2, 0, 0, 0, 0}, LogStatusValue::kDownloaded);
  fs::create_directories(root_ / "notaunit");
  const auto now = fs::file_time_type::clock::now();
  fs::last_write_time(root_ / "DEVICE05180001", now);
  fs::last_write_time(root_ / "DEVICE05180002", now - 1h);
  StoredView view;
  LogManager& logs = LogManager::Instance();
  EXPECT_EQ(logs.StoredUnits(), (std::vector<std::string>{"05180001", "05180002"}));

  struct Case {
    std::string remembered;
    std::string shown;
  };
  for (const Case& c : {Case{"05180002", "05180002"}, Case{"", "05180001"},
                        Case{"05189999", "05180001"}, Case{"../DEVICE05180002", "05180001"}}) {
    SCOPED_TRACE(c.remembered);
    logs.KeepStoredLogsInView(std::nullopt);
    KeepInView();
    remembered_ = c.remembered;
    Search();
    EXPECT_EQ(view.last.serial, c.shown);
    EXPECT_EQ(view.last.units.size(), 2u);
  }

  // The user's choice, among the units that have a folder only.
  ASSERT_TRUE(logs.ShowStoredLogs("05180002"));
  EXPECT_EQ(view.last.serial, "05180002");
  EXPECT_EQ(view.last.count, 2);
  EXPECT_EQ(view.grid.size(), 2u);
  const int shown = view.times;
  EXPECT_FALSE(logs.ShowStoredLogs("05189999"));
  EXPECT_FALSE(logs.ShowStoredLogs("../DEVICE05180001"));
  EXPECT_EQ(view.times, shown);
  EXPECT_EQ(logs.Logs().size(), 2u);
  EXPECT_EQ(rememberings_, 0);  // choosing is not connecting

  // No folder at all: nothing to show, and the window is told so.
  fs::remove_all(root_);
  fs::create_directories(root_);
  logs.KeepStoredLogsInView(std::nullopt);
  KeepInView();
  Search();
  EXPECT_EQ(view.last.serial, "");
  EXPECT_TRUE(view.grid.empty());
}

TEST_F(StoredLogsTest, AUnitFoundTakesTheirPlaceWithNothingFetchedTwiceAndTheyComeBackAtItsLoss) {
  UnitStandIn unit;
  unit.headers = {Header(2009, 6, 14, 7, 12, 5, 3, 100), Header(2009, 6, 15, 7, 12, 5, 4, 200)};
  Found();
  EXPECT_EQ(remembered_, "05180099");
  unit.DeliverHeaders();
  unit.StorePending();
  unit.Forget();

  // Pulled out once every log was stored: the same logs again, now from the disk.
  StoredView view;
  Raise<ev_DeviceLost>(10, 10);
  ASSERT_EQ(view.times, 1);
  EXPECT_EQ(view.last.serial, "05180099");
  EXPECT_EQ(view.last.count, 2);
  // Exported without the unit, as the export marks it.
  OutdoorLog* first = view.grid.begin()->second;
  first->LogStatus().Set(LogStatusValue::kExported);
  ASSERT_TRUE(first->Save());
  const std::string exported = first->LogFileName().Text();

  // Plugged in again: the unit's content, matched to what is stored.
  AppManager::Instance().Connect();
  EXPECT_EQ(view.times, 1);
  Found();
  EXPECT_FALSE(LogManager::Instance().ShowsStoredLogs());
  EXPECT_FALSE(LogManager::Instance().ShowStoredLogs("05180099"));  // not while connected
  unit.DeliverHeaders();
  EXPECT_TRUE(unit.downloaded.empty());
  EXPECT_TRUE(LogManager::Instance().AllDownloaded());
  EXPECT_EQ(OutdoorLog(exported).LogStatus().Get(), LogStatusValue::kExported);
  EXPECT_EQ(rememberings_, 1);
  EXPECT_EQ(DatFiles().size(), 2u);
}

TEST(LogManagerNames, FileStemIsTwoDigitFields) {
  EXPECT_EQ(LogManager::FileStem(time_type{2009, 6, 14, 7, 12, 5, 0}), "090614071205");
  EXPECT_EQ(LogManager::FileStem(time_type{2000, 12, 31, 23, 59, 59, 0}), "001231235959");
}

}  // namespace
