// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/managers/AppManager.h"
#include "core/managers/GoogleManager.h"
#include "core/managers/LogManager.h"
#include "core/testing/FlowHarness.h"
#include "gui/GUIManager.h"
#include "gui/LogGrid.h"
#include "gui/TfrmPathwickMain.h"
#include "gui/tests/GuiTesting.h"
#include "platform/earth/LinuxEarthHost.h"
#include "platform/version/testing/FakeTree.h"
#include "testing/BinFolder.h"
#include "testing/SimProcess.h"

// The program's window with all its managers, the real libr7.so and r7sim: the logs stored for
// a unit stay in the grid while it is not connected, and can be exported without it.
namespace Halvo::Outdoor {
namespace {

namespace fs = std::filesystem;
using Testing::BinFolder;
using Testing::WaitFor;

constexpr int kSampleLogs = 6;  // logs of the sample unit that r7sim serves
constexpr const char* kSerial = "05180099";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class StoredLogsFlowTest : public ::testing::Test {
 protected:
  StoredLogsFlowTest() {
    fs::remove(Settings().Path());
    for (const fs::path& folder : {Links(), logs_.Path()}) {
      fs::create_directories(folder);
    }
    // The unit is reached under a name of its own, which exists only while it is plugged in.
    Settings().WriteString("Port Names", "COM200", UnitPort().string());
    Settings().WriteInteger("Port Settings", "ForcePortNr", 200);
    Settings().WriteBool("GUI Settings", "MessageAfterExport", false);
    tree_.MakeFolder("/home/alice");
    tree_.Write("/home/alice/.config/Google/GoogleEarthPro.conf",
                "[General]\nInstallDir=/opt/ge\ncurrentVersion=7.3.6\n");
    tree_.WriteProgram("/opt/ge/googleearth", "");
  }
  ~StoredLogsFlowTest() override {
    fs::remove(Settings().Path());
    std::error_code ec;
    fs::remove_all(Links(), ec);
  }

  static Platform::SettingsFile Settings() { return Testing::FlowHarness::Settings(); }
  static fs::path Links() { return BinFolder() / "stored-logs-links"; }
  static fs::path UnitPort() { return Links() / "usb-R7_unit-if00-port0"; }

  // Opens the window; it starts its first search once the event loop turns.
  void OpenWindow() {
    window_ = std::make_unique<TfrmPathwickMain>();
    LogManager::Instance().SetRootFolder(logs_.Path());
    GUIManager::Instance().SetEarthStatusSource([this] { return ComputeGEStatus(host_); });
    GoogleManager::Instance().SetDefaultHandler(
        std::make_unique<Testing::RecordingHandler>(opened_));
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }

  void PlugIn() {
    unit_ =
        std::make_unique<Testing::SimProcess>(BinFolder() / "r7sim", std::vector<std::string>{});
    ASSERT_FALSE(unit_->DevicePath().empty()) << "r7sim did not start";
    fs::create_symlink(unit_->DevicePath(), UnitPort());
  }
  void PullOut() {
    fs::remove(UnitPort());
    unit_.reset();
  }

  QTreeWidget& Tree() { return *window_->GridFrame()->Tree(); }
  std::string GridStatus() { return window_->GridFrame()->lblDevStatus()->text().toStdString(); }
  bool Connected() { return !window_->DeviceFrame()->isHidden(); }
  bool Bold(int row) {
    const QModelIndex date = Tree().model()->index(row, ColumnNamed(Tree(), kColDate));
    QStyleOptionViewItem look;
    look.initFrom(&Tree());
    static_cast<LogCellDelegate*>(Tree().itemDelegateForIndex(date))->initStyleOption(&look, date);
    return look.font.bold();
  }
  int Row(const SwToolkit::time_type& start) {
    for (int row = 0; row < Tree().topLevelItemCount(); ++row) {
      if (LogOf(Tree().topLevelItem(row))->StartTime().Get() == start) {
        return row;
      }
    }
    return -1;
  }
  // Exports the row's log by a double-click and returns what its KML file holds.
  std::string Export(int row) {
    QTreeWidgetItem* item = Tree().topLevelItem(row);
    Tree().setCurrentItem(item);
    Tree().scrollToItem(item);
    const std::size_t before = opened_.size();
    Testing::DoubleClick(Tree().viewport(), Tree().visualItemRect(item).center());
    EXPECT_EQ(opened_.size(), before + 1);
    const fs::path kml = fs::path(LogOf(item)->LogFileName().Text()).replace_extension(".kml");
    return ReadFile(kml);
  }
  void SaveScreenshot(const std::string& name) {
    const fs::path folder = fs::current_path() / "screenshots";
    fs::create_directories(folder);
    EXPECT_TRUE(window_->grab().save(QString::fromStdString((folder / name).string())));
  }
  std::string StoredStatus() {
    return std::to_string(kSampleLogs) + " log(s) stored for unit " + kSerial +
           ", which is not connected.";
  }

  Testing::FakeTree tree_{"gui-stored-earth"};
  Platform::LinuxEarthHost host_{tree_.Roots()};
  Testing::TempFolder logs_{"gui-stored-logs"};
  std::vector<std::string> opened_;
  std::unique_ptr<Testing::SimProcess> unit_;
  std::unique_ptr<TfrmPathwickMain> window_;
};

TEST_F(StoredLogsFlowTest, StoredLogsServeWithoutTheUnitAndGiveWayToItWhenItConnects) {
  // The unit's logs are stored once, then it is pulled out.
  Testing::Journal journal;
  ASSERT_NO_FATAL_FAILURE(PlugIn());
  ASSERT_NO_FATAL_FAILURE(OpenWindow());
  ASSERT_TRUE(WaitFor([&] { return journal.ready > 0; }, 180000)) << "the unit was never ready";
  ASSERT_EQ(Tree().topLevelItemCount(), kSampleLogs);
  EXPECT_EQ(journal.downloads, kSampleLogs);
  EXPECT_EQ(Settings().ReadString("GUI Settings", "LastUnit", ""), kSerial);
  PullOut();

  // Without the unit: its six logs, all downloaded and none exported yet.
  ASSERT_TRUE(WaitFor([&] { return !Connected(); }, 10000)) << "the pulled-out unit stays shown";
  ASSERT_EQ(Tree().topLevelItemCount(), kSampleLogs);
  EXPECT_EQ(GridStatus(), StoredStatus() + "\nDevice not found.");
  for (int row = 0; row < kSampleLogs; ++row) {
    EXPECT_TRUE(Bold(row)) << row;
  }
  SaveScreenshot("window-stored-logs.png");
  // A search that finds nothing leaves them there.
  const int lostBefore = static_cast<int>(journal.lost.size());
  QTest::mouseClick(window_->Form().btnConnect, Qt::LeftButton);
  ASSERT_TRUE(WaitFor(
      [&] {
        return static_cast<int>(journal.lost.size()) >= lostBefore + 10 &&
               !window_->Form().btnConnect->isHidden();
      },
      60000));
  EXPECT_EQ(Tree().topLevelItemCount(), kSampleLogs);

  // Exported without the unit: the file says so at once.
  const int row = kSampleLogs - 1;
  OutdoorLog* log = LogOf(Tree().topLevelItem(row));
  const SwToolkit::time_type start = log->StartTime().Get();
  const std::string file = log->LogFileName().Text();
  const std::string kmlWithout = Export(row);
  EXPECT_FALSE(kmlWithout.empty());
  EXPECT_EQ(OutdoorLog(file).LogStatus().Get(), LogStatusValue::kExported);
  EXPECT_FALSE(Bold(Row(start)));

  // Plugged in again: the unit's own list, nothing downloaded again, the export kept.
  const int downloads = journal.downloads;
  const int ready = journal.ready;
  ASSERT_NO_FATAL_FAILURE(PlugIn());
  // The port watch searches as the port appears; where it cannot, the user presses Connect.
  if (!WaitFor([&] { return window_->Form().btnConnect->isHidden(); }, 3000)) {
    QTest::mouseClick(window_->Form().btnConnect, Qt::LeftButton);
  }
  ASSERT_TRUE(WaitFor([&] { return journal.ready > ready; }, 120000));
  EXPECT_TRUE(Connected());
  EXPECT_EQ(journal.downloads, downloads);
  ASSERT_EQ(Tree().topLevelItemCount(), kSampleLogs);
  EXPECT_EQ(GridStatus(), "6 Log(s) found on device.");
  for (int other = 0; other < kSampleLogs; ++other) {
    EXPECT_EQ(Bold(other), other != Row(start)) << other;
  }
  // The same file as without the unit.
  EXPECT_EQ(Export(Row(start)), kmlWithout);

  // Pulled out: the stored logs come back, as they are on the disk.
  PullOut();
  ASSERT_TRUE(WaitFor([&] { return !Connected(); }, 10000));
  ASSERT_EQ(Tree().topLevelItemCount(), kSampleLogs);
  EXPECT_FALSE(Bold(Row(start)));
  EXPECT_EQ(GridStatus(), StoredStatus() + "\nDevice not found.");
  window_->close();
}

}  // namespace
}  // namespace Halvo::Outdoor
