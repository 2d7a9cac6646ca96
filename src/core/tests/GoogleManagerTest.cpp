// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/events/Events.h"
#include "core/managers/GoogleManager.h"
#include "platform/SettingsFile.h"
#include "platform/earth/Launch.h"
#include "platform/earth/LinuxEarthHost.h"
#include "platform/version/testing/FakeTree.h"
#include "storage/OutdoorLog.h"

namespace {

using namespace Halvo::Outdoor;
using Halvo::SwToolkit::time_type;
using Halvo::Testing::FakeTree;
namespace fs = std::filesystem;

constexpr const char* kPro = "/opt/google/earth/pro/googleearth";

// Reads in binary so the KML's CRLF line ends survive the comparison.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Lines that the fake programs write, one per start; waits until `count` have arrived.
std::vector<std::string> WaitForLines(const fs::path& path, std::size_t count) {
  // The fake programs run as separate processes and append their lines later, so this polls every
  // 10 ms. After 10 s it returns whatever has arrived, and a test then fails instead of hanging.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::vector<std::string> lines;
  do {
    lines.clear();
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
      lines.push_back(line);
    }
    if (lines.size() >= count) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < deadline);
  return lines;
}

// Counts how often the manager shows the export-done dialog.
class CountingDialog : public IExportDoneDialog {
 public:
  void ShowModal() override { ++shown; }
  int shown = 0;
};

// Hears the failures that the manager raises for the user.
class AlertLog : public Halvo::SwToolkit::IObserver<const ev_UserAlertEvent&> {
 public:
  // Subscribes for its own lifetime only, so each test hears just the alerts raised while its
  // AlertLog exists.
  AlertLog() { ev_UserAlertEvent::Publisher().Subscribe(this); }
  ~AlertLog() override { ev_UserAlertEvent::Publisher().Unsubscribe(this); }
  void Notify(const ev_UserAlertEvent& event) override { texts.emplace_back(event->text); }
  std::vector<std::string> texts;
};

// A fake system with a fake xdg-open first in PATH, a stored log in a unit's folder, and a
// manager that works on them.
class GoogleManagerTest : public ::testing::Test {
 protected:
  // The fake xdg-open records each argument it gets. Putting its folder first in PATH makes
  // XdgOpenHandler run it instead of the system's. The old PATH is saved so TearDown can put it
  // back.
  void SetUp() override {
    tree_.MakeFolder("/home/alice");
    tree_.MakeFolder("/data/DEVICE1234");
    tree_.WriteProgram("/bin/xdg-open", Recorder(opened_));
    const char* path = std::getenv("PATH");
    savedPath_ = path ? path : "";
    ::setenv("PATH", (tree_.OnDisk("/bin").string() + ":" + savedPath_).c_str(), 1);

    GoogleManager::Setup setup;
    setup.host = std::make_unique<Halvo::Platform::LinuxEarthHost>(tree_.Roots());
    setup.defaultHandler = std::make_unique<Halvo::Platform::XdgOpenHandler>();
    setup.settingsFile = settings_;
    setup.dateTime = RegionalDateTime::CurrentLocale();
    manager_ = std::make_unique<GoogleManager>(std::move(setup));
    // The dialog is set before any export, so every export that reaches the dialog is counted.
    manager_->SetExportDoneDialog(&dialog_);
    // Every test starts from the same stored log on disk.
    StoreLog(container_);
  }
  // Destroys the manager before restoring PATH, so nothing it starts while shutting down finds the
  // real xdg-open.
  void TearDown() override {
    manager_.reset();
    ::setenv("PATH", savedPath_.c_str(), 1);
  }

  // A shell script that appends its first argument as one line to out, so each start of the
  // program adds exactly one line.
  std::string Recorder(const fs::path& out) const {
    return "printf '%s\\n' \"$1\" >> '" + out.string() + "'\n";
  }
  // Pro's program records each file it is started with in started_.
  void InstallPro() {
    tree_.WriteProgram(kPro, Recorder(started_));
    tree_.InstallPackage("google-earth-pro-stable", "7.3.6.10201-r0", {kPro});
  }
  // A downloaded log of two samples, saved.
  static void StoreLog(const fs::path& file) {
    // The log's own file and its LogFileName are the same path, so the KML goes beside the stored
    // log.
    OutdoorLog log(file.string());
    log.LogStatus().Set(LogStatusValue::kDownloaded);
    log.LogFileName().Set(file.c_str());
    log.StartTime().Set(time_type{2024, 6, 15, 14, 5, 9, 0});
    // The KML writes these altitudes as 103 and -12, dropping the fraction of -12.5.
    log.Samples().Set({{1, 2, 60.5, 24.25, 0, 0, 103}, {1, 2, 60.6, -0.5, 0, 0, -12.5}});
    ASSERT_TRUE(log.Save());
  }
  // Opens a new OutdoorLog, so the status is read back from disk, not from the copy the test
  // holds.
  static int StoredStatus(const fs::path& file) {
    return OutdoorLog(file.string()).LogStatus().Get();
  }

  // tree_ is declared first because the paths below are built from it.
  FakeTree tree_{"google"};
  fs::path container_ = tree_.OnDisk("/data/DEVICE1234/Log 1.dat");
  fs::path kml_ = tree_.OnDisk("/data/DEVICE1234/Log 1.kml");
  fs::path settings_ = tree_.OnDisk("/trailmill.ini");
  fs::path started_ = tree_.OnDisk("/started.txt");
  fs::path opened_ = tree_.OnDisk("/opened.txt");
  std::string savedPath_;
  CountingDialog dialog_;
  std::unique_ptr<GoogleManager> manager_;
};

// CRLF line ends throughout. The name is the start time as MM/DD/YY HH:MM, and each coordinate is
// longitude, latitude and altitude, with the two angles to six decimals.
const std::string kExpectedKml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<kml xmlns=\"http://earth.google.com/kml/2.0\">\r\n"
    "  <Placemark>\r\n"
    "  <name>06/15/24 14:05</name>\r\n"
    "    <Style>\r\n"
    "      <LineStyle>\r\n"
    "        <color>ff0000ff</color>\r\n"
    "        <width>2</width>\r\n"
    "      </LineStyle>\r\n"
    "      <PolyStyle>\r\n"
    "        <color>7f00ff00</color>\r\n"
    "      </PolyStyle>\r\n"
    "    </Style>\r\n"
    "    <LineString>\r\n"
    "      <coordinates>\r\n"
    "        24.250000,60.500000,103\r\n"
    "        -0.500000,60.600000,-12\r\n"
    "      </coordinates>\r\n"
    "    </LineString>\r\n"
    "  </Placemark>\r\n"
    "</kml>\r\n";

// Raising the event goes through the manager's observer. The status changes both in memory and on
// disk, Pro is started with the KML path, and the dialog is shown once.
TEST_F(GoogleManagerTest, ExportOpensTheFileInGoogleEarthProAndMarksTheLog) {
  InstallPro();
  {
    OutdoorLog log(container_.string());
    Raise<ev_SendToGoogle>(&log);
    EXPECT_EQ(log.LogStatus().Get(), LogStatusValue::kExported);
  }
  EXPECT_EQ(ReadFile(kml_), kExpectedKml);
  EXPECT_EQ(WaitForLines(started_, 1), std::vector<std::string>{kml_.string()});
  EXPECT_EQ(StoredStatus(container_), LogStatusValue::kExported);
  EXPECT_EQ(dialog_.shown, 1);

  // Again, after the user turned the dialog off: the file is rewritten, the status stays.
  std::ofstream(kml_) << "old";
  // The setting is written after the manager was built, so the manager reads it at each export.
  // Turning it off stops the dialog but not the rewrite or the start.
  Halvo::Platform::SettingsFile(settings_).WriteBool("GUI Settings", "MessageAfterExport", false);
  {
    OutdoorLog log(container_.string());
    EXPECT_TRUE(manager_->Export(&log));
  }
  EXPECT_EQ(ReadFile(kml_), kExpectedKml);
  EXPECT_EQ(WaitForLines(started_, 2).size(), 2u);
  EXPECT_EQ(StoredStatus(container_), LogStatusValue::kExported);
  EXPECT_EQ(dialog_.shown, 1);
  EXPECT_FALSE(fs::exists(opened_));
}

// With no Google Earth installed, the KML goes to the default handler, and the export still counts
// as done.
TEST_F(GoogleManagerTest, WithoutGoogleEarthTheDefaultHandlerGetsTheFile) {
  OutdoorLog log(container_.string());
  Raise<ev_SendToGoogle>(&log);
  EXPECT_EQ(ReadFile(kml_), kExpectedKml);
  EXPECT_EQ(WaitForLines(opened_, 1), std::vector<std::string>{kml_.string()});
  EXPECT_EQ(log.LogStatus().Get(), LogStatusValue::kExported);
  EXPECT_EQ(dialog_.shown, 1);

  // The download page goes through the same default handler, as its second line.
  manager_->OpenDownloadPage();
  EXPECT_EQ(WaitForLines(opened_, 2).back(), GoogleManager::kDownloadPage);
}

// A program file that anyone may write is not started. The KML goes to the default handler
// instead, and the export still succeeds.
TEST_F(GoogleManagerTest, ProgramThatMayNotBeStartedLeavesTheFileToTheDefaultHandler) {
  InstallPro();
  ::chmod(tree_.OnDisk(kPro).c_str(), 0777);  // anyone may change it
  OutdoorLog log(container_.string());
  EXPECT_TRUE(manager_->Export(&log));
  EXPECT_EQ(WaitForLines(opened_, 1), std::vector<std::string>{kml_.string()});
  EXPECT_FALSE(fs::exists(started_));
  EXPECT_EQ(log.LogStatus().Get(), LogStatusValue::kExported);
}

TEST_F(GoogleManagerTest, UnwritableKmlStopsTheExportAndTellsTheUser) {
  InstallPro();
  // The KML's path is derived from LogFileName, so it lands in a folder that cannot be written.
  const fs::path moved = tree_.OnDisk("/gone/Log 1.dat");  // a folder that does not exist
  AlertLog messages;
  {
    OutdoorLog log(container_.string());
    log.LogFileName().Set(moved.c_str());
    // The export fails before any program is started. The status stays kDownloaded, and the single
    // alert names the KML path.
    EXPECT_FALSE(manager_->Export(&log));
    EXPECT_EQ(log.LogStatus().Get(), LogStatusValue::kDownloaded);
  }
  ASSERT_EQ(messages.texts.size(), 1u);
  EXPECT_NE(messages.texts[0].find("Export stopped"), std::string::npos);
  EXPECT_NE(messages.texts[0].find(tree_.OnDisk("/gone/Log 1.kml").string()), std::string::npos)
      << messages.texts[0];
  EXPECT_EQ(StoredStatus(container_), LogStatusValue::kDownloaded);
  EXPECT_EQ(dialog_.shown, 0);
  // Gives any program that was wrongly started time to write its line before the files are
  // checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(fs::exists(started_));
  EXPECT_FALSE(fs::exists(opened_));
}

// The KML is written and opened, but saving the status to the log's own file fails. The status
// then returns to kDownloaded, and the alert names that file.
TEST_F(GoogleManagerTest, ALogThatCannotBeSavedAsExportedStaysUnexportedAndTellsTheUser) {
  InstallPro();
  AlertLog alerts;
  {
    // The log's own file lies in a folder that is gone; its KML goes beside LOGFILENAME.
    OutdoorLog log(tree_.OnDisk("/gone/Log 1.dat").string());
    log.LogFileName().Set(container_.c_str());
    log.LogStatus().Set(LogStatusValue::kDownloaded);
    EXPECT_FALSE(manager_->Export(&log));
    EXPECT_EQ(log.LogStatus().Get(), LogStatusValue::kDownloaded);
    EXPECT_TRUE(fs::exists(kml_));
  }
  EXPECT_EQ(WaitForLines(started_, 1), std::vector<std::string>{kml_.string()});
  ASSERT_EQ(alerts.texts.size(), 1u);
  EXPECT_NE(alerts.texts[0].find("could not be saved as exported"), std::string::npos);
  EXPECT_NE(alerts.texts[0].find(tree_.OnDisk("/gone/Log 1.dat").string()), std::string::npos)
      << alerts.texts[0];
  // Whether a program took the file up is not known: the text does not claim it.
  EXPECT_EQ(alerts.texts[0].find("sent to Google Earth"), std::string::npos) << alerts.texts[0];
  // The stored container keeps kDownloaded because the log saves only to its own, unreachable
  // path.
  EXPECT_EQ(StoredStatus(container_), LogStatusValue::kDownloaded);
  EXPECT_EQ(dialog_.shown, 0);
}

TEST_F(GoogleManagerTest, ADamagedLogIsNotExportedAsAnEmptyTrack) {
  InstallPro();
  // Cutting one byte makes the stored log damaged. The export then stops with an alert before any
  // KML is written.
  fs::resize_file(container_, fs::file_size(container_) - 1);
  AlertLog alerts;
  {
    OutdoorLog log(container_.string());
    EXPECT_FALSE(manager_->Export(&log));
  }
  ASSERT_EQ(alerts.texts.size(), 1u);
  EXPECT_NE(alerts.texts[0].find("is damaged"), std::string::npos) << alerts.texts[0];
  EXPECT_FALSE(fs::exists(kml_));
  EXPECT_EQ(dialog_.shown, 0);
}

// A null log raises no alert. Status is computed afresh on each call, so installing Pro afterwards
// shows up without a new manager.
TEST_F(GoogleManagerTest, NullLogIsIgnoredAndStatusIsFresh) {
  AlertLog messages;
  Raise<ev_SendToGoogle>(nullptr);
  EXPECT_TRUE(messages.texts.empty());
  EXPECT_FALSE(manager_->Status().AnyExists());
  InstallPro();
  EXPECT_TRUE(manager_->Status().pro.supported);
}

}  // namespace
