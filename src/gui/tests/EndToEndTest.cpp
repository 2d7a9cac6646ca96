// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/managers/LogManager.h"
#include "gui/LogGrid.h"
#include "gui/TfrmPathwickMain.h"
#include "gui/tests/GuiTesting.h"
#include "platform/ProgramPaths.h"
#include "storage/OutdoorLog.h"
#include "testing/BinFolder.h"

// The program against the simulated unit, on a real display (Xvfb): every log is
// downloaded and listed in bold, a double-click exports one to a stand-in Google Earth.
namespace Halvo::Outdoor {
namespace {

using Testing::WaitFor;
namespace fs = std::filesystem;
using Testing::BinFolder;

constexpr int kSampleLogs = 6;  // logs of the sample scenario that r7sim serves

// r7sim on a pseudo-terminal; it stops when its standard input closes.
class SimulatedUnit {
 public:
  SimulatedUnit() {
    process_.start(QString::fromStdString((BinFolder() / "r7sim").string()), {});
    if (process_.waitForStarted(5000) && process_.waitForReadyRead(5000)) {
      pty_ = process_.readLine().trimmed().toStdString();
    }
  }
  ~SimulatedUnit() {
    process_.closeWriteChannel();
    if (!process_.waitForFinished(5000)) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
  const std::string& Pty() const { return pty_; }

 private:
  QProcess process_;
  std::string pty_;
};

// Google Earth Pro as its settings file describes it, whose program only notes the file it
// was started on.
class StandInEarth {
 public:
  explicit StandInEarth(const fs::path& folder) : launched_(folder / "launched.txt") {
    const fs::path program = folder / "earth" / "googleearth";
    fs::create_directories(program.parent_path());
    std::ofstream(program) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << launched_.string() << "'\n";
    fs::permissions(program, fs::perms::owner_all);
    fs::create_directories(folder / "config" / "Google");
    std::ofstream(folder / "config" / "Google" / "GoogleEarthPro.conf")
        << "[General]\nInstallDir=" << program.parent_path().string() << "\ncurrentVersion=7.3.6\n";
    // Read when the Google Earth manager is created, which is after this.
    ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  }
  std::string Launched() const {
    std::ifstream file(launched_);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

 private:
  fs::path launched_;
};

void SaveScreenshot(QWidget& window, const std::string& name) {
  const fs::path folder = fs::current_path() / "screenshots";
  fs::create_directories(folder);
  // What the display shows, not just what the widgets would paint.
  QPixmap shot = window.screen()->grabWindow(window.winId());
  if (shot.isNull()) {
    shot = window.grab();
  }
  EXPECT_TRUE(shot.save(QString::fromStdString((folder / name).string()))) << name;
}

bool Bold(QTreeWidget& tree, int row) {
  const QModelIndex date = tree.model()->index(row, ColumnNamed(tree, kColDate));
  QStyleOptionViewItem look;
  look.initFrom(&tree);
  static_cast<LogCellDelegate*>(tree.itemDelegateForIndex(date))->initStyleOption(&look, date);
  return look.font.bold();
}

TEST(EndToEnd, DownloadsEveryLogAndExportsOneByDoubleClick) {
  Testing::TempFolder folder("gui-e2e");
  StandInEarth earth(folder.Path());
  SimulatedUnit unit;
  ASSERT_FALSE(unit.Pty().empty()) << "r7sim did not start";

  const fs::path settingsPath = Platform::ProgramPaths::ForRunningProgram().SettingsFile();
  fs::remove(settingsPath);
  Platform::SettingsFile settings(settingsPath);
  ASSERT_TRUE(settings.WriteString("Port Names", "COM200", unit.Pty()));

  TfrmPathwickMain window;  // starts the managers; its first search waits for the event loop
  // The unit's logs go to the test's folder, not beside the test program.
  LogManager::Instance().SetRootFolder(folder.Path());
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QTreeWidget& tree = *window.GridFrame()->Tree();

  ASSERT_TRUE(WaitFor(
      [&] {
        return LogManager::Instance().AllDownloaded() && tree.topLevelItemCount() == kSampleLogs &&
               !window.Form().btnConnect->isHidden();
      },
      180000))
      << "listed " << tree.topLevelItemCount() << " logs";
  Testing::Spin(1500);  // the last messages of the status line go by
  for (int row = 0; row < kSampleLogs; ++row) {
    EXPECT_TRUE(Bold(tree, row)) << row;
  }
  EXPECT_FALSE(window.DeviceFrame()->isHidden());
  EXPECT_EQ(window.GridFrame()->lblDevStatus()->text(), "6 Log(s) found on device.");
  EXPECT_FALSE(window.Form().btnExport->isHidden());
  SaveScreenshot(window, "e2e-downloaded.png");

  // The export-done dialog comes up inside the double-click; answer it when it is there.
  bool dialogSeen = false;
  QTimer::singleShot(0, [&] {
    TfrmLogExported& dialog = *window.LogExportedDialog();
    dialogSeen = WaitFor([&dialog] { return dialog.isVisible(); }, 10000);
    if (dialogSeen) {
      EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
      SaveScreenshot(dialog, "e2e-export-done.png");
      QTest::mouseClick(dialog.btnExport(), Qt::LeftButton);
    }
  });
  QTreeWidgetItem* top = tree.topLevelItem(0);
  tree.scrollToItem(top);
  Testing::DoubleClick(tree.viewport(), tree.visualItemRect(top).center());
  EXPECT_TRUE(dialogSeen);

  OutdoorLog* log = LogOf(top);
  ASSERT_NE(log, nullptr);
  const fs::path kml = fs::path(log->LogFileName().Text()).replace_extension(".kml");
  EXPECT_TRUE(fs::exists(kml));
  EXPECT_EQ(log->LogStatus().Get(), LogStatusValue::kExported);
  EXPECT_TRUE(WaitFor([&] { return earth.Launched() == kml.string(); }, 10000))
      << "started on: " << earth.Launched();
  EXPECT_FALSE(Bold(tree, 0));
  for (int row = 1; row < kSampleLogs; ++row) {
    EXPECT_TRUE(Bold(tree, row)) << row;
  }
  tree.viewport()->update();
  Testing::Spin(300);
  SaveScreenshot(window, "e2e-exported.png");

  window.close();
  fs::remove(settingsPath);
}

}  // namespace
}  // namespace Halvo::Outdoor
