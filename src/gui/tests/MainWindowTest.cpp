// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <thread>

#include "core/events/Events.h"
#include "core/managers/DeviceManager.h"
#include "core/managers/LogManager.h"
#include "gui/AppConfigurer.h"
#include "gui/GUIManager.h"
#include "gui/LogGrid.h"
#include "gui/SerialAccess.h"
#include "gui/TfrmPathwickMain.h"
#include "gui/tests/GuiTesting.h"
#include "platform/ProgramPaths.h"
#include "platform/earth/LinuxEarthHost.h"
#include "platform/version/testing/FakeTree.h"
#include "toolkit/FunctorMgr.h"

// The main window as the program builds it, with all its managers. The device manager is
// told to stop at once, so that no search for a unit interferes; the unit's side is tested
// end to end elsewhere.
namespace Halvo::Outdoor {
namespace {

using Testing::MakeLog;
using Testing::Start;
using Testing::WaitFor;

// The settings file that the running program itself reads. The fixture deletes it before and after
// each test, so every window starts from the defaults.
std::filesystem::path SettingsPath() {
  return Platform::ProgramPaths::ForRunningProgram().SettingsFile();
}

// Images go to a screenshots folder under the current directory, which is created on each call if
// missing.
std::filesystem::path ScreenshotFolder() {
  const auto folder = std::filesystem::current_path() / "screenshots";
  std::filesystem::create_directories(folder);
  return folder;
}

class MainWindowTest : public ::testing::Test {
 protected:
  // Runs once before the suite's first test, so every test below shares the same managers and the
  // already-stopped device manager.
  static void SetUpTestSuite() {
    AppConfigurer managers;  // the order the window would create them in
    DeviceManager::Instance().SetStopping();
  }

  // Setup order: settings removed so first-start defaults apply, a home folder made in the fake
  // tree, logs pointed at this test's folder, and Earth status computed from this fixture's host.
  // That last step is why InstallEarth changes what the window reports.
  MainWindowTest() {
    std::filesystem::remove(SettingsPath());
    tree_.MakeFolder("/home/alice");
    LogManager::Instance().SetRootFolder(logs_.Path());
    GUIManager::Instance().SetEarthStatusSource([this] { return ComputeGEStatus(host_); });
  }
  ~MainWindowTest() override { std::filesystem::remove(SettingsPath()); }

  // Waits until the window is exposed and its device panel is visible. Both waits use EXPECT, so a
  // failure is recorded but the window is still returned to the test.
  std::unique_ptr<TfrmPathwickMain> OpenWindow() {
    auto window = std::make_unique<TfrmPathwickMain>();
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The first search has been asked for: the window shows the searching state.
    EXPECT_TRUE(WaitFor([&window] { return !window->Form().pnlDeviceInfo->isHidden(); }));
    return window;
  }

  // A config file naming an install folder plus an empty program there is enough for the host to
  // report version 7.3 as installed, as the export-button test checks.
  void InstallEarth() {
    tree_.Write("/home/alice/.config/Google/GoogleEarthPro.conf",
                "[General]\nInstallDir=/opt/ge\ncurrentVersion=7.3.6\n");
    tree_.WriteProgram("/opt/ge/googleearth", "");
  }

  // Stores a downloaded log dated 2009-05-16 and raises the populate event with it, keyed by its
  // start time. log_ keeps ownership, so the returned pointer stays valid until the fixture is
  // destroyed.
  OutdoorLog* ListALog(TfrmPathwickMain&) {
    log_ = MakeLog(logs_.File("log.dat"), Start(2009, 5, 16), LogStatusValue::kDownloaded);
    Raise<ev_PopulateGrid>(LogMapType{{log_->StartTime().Get(), log_.get()}});
    return log_.get();
  }

  static void Save(QWidget& widget, const std::string& name) {
    EXPECT_TRUE(widget.grab().save(QString::fromStdString((ScreenshotFolder() / name).string())));
  }

  // Members are built in declaration order, and host_ takes tree_'s roots, so tree_ must stay
  // declared before host_.
  Testing::FakeTree tree_{"gui-window-earth"};
  Platform::LinuxEarthHost host_{tree_.Roots()};
  Testing::TempFolder logs_{"gui-window-logs"};
  std::unique_ptr<OutdoorLog> log_;
};

// Reads the real window flags rather than the check box, so the tests see whether the window
// itself was changed.
bool StaysOnTop(const QWidget& window) {
  return window.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

TEST_F(MainWindowTest, AFirstStartWithoutSettingsStaysOnTopAndSaysSo) {
  auto window = OpenWindow();
  EXPECT_TRUE(StaysOnTop(*window));
  EXPECT_TRUE(window->Form().chbOnTop->isChecked());
  EXPECT_FALSE(std::filesystem::exists(SettingsPath()));  // nothing written for reading
  EXPECT_EQ(window->windowTitle().left(16), "Halvo Trailmill ");
  EXPECT_TRUE(window->Form().btnConnect->isHidden());
  EXPECT_TRUE(window->Form().btnExport->isHidden());
  EXPECT_FALSE(window->NoConnFrame()->isHidden());
  EXPECT_TRUE(window->DeviceFrame()->isHidden());
  EXPECT_EQ(window->GridFrame()->lblDevStatus()->text(), "Plug in your device now.");
  EXPECT_TRUE(WaitFor(
      [&window] { return window->Form().lblDeviceInfo->text() == "Searching for device."; }));
  Save(*window, "window-searching.png");

  // A message longer than the status line does not widen the window.
  const int width = window->width();
  RaiseUserMessage(10, "The device library could not be loaded: " + std::string(200, 'x'));
  EXPECT_TRUE(WaitFor([&window] { return window->Form().lblDeviceInfo->text().size() > 200; }));
  Testing::Spin(50);
  EXPECT_EQ(window->width(), width);
}

// A call posted from another thread, and whether it reached the window thread.
struct Marshalled {
  // Atomic because it is written by whichever thread runs the call and read by the test's waiting
  // loop.
  void Run() { ranOnWindowThread = QThread::currentThread() == qApp->thread(); }
  std::atomic<bool> ranOnWindowThread{false};
};

TEST_F(MainWindowTest, UncheckingStayOnTopWritesZeroAndMarshalledCallsStillArrive) {
  auto window = OpenWindow();
  // Clicking at x=6, half the box's height, lands on the check indicator rather than far into the
  // label.
  QTest::mouseClick(window->Form().chbOnTop, Qt::LeftButton, {},
                    QPoint(6, window->Form().chbOnTop->height() / 2));
  EXPECT_FALSE(window->Form().chbOnTop->isChecked());
  EXPECT_FALSE(StaysOnTop(*window));
  EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));  // shown again after the change
  EXPECT_EQ(Platform::SettingsFile(SettingsPath()).ReadInteger("GUI Settings", "StayOnTop", -1), 0);

  Marshalled probe;
  SwToolkit::TMemberFunctor0<Marshalled, void> call(&probe, &Marshalled::Run);
  // The worker posts from a thread other than the window thread. Joining it before the wait means
  // the post has already happened, so the wait tests only delivery.
  std::thread worker([&call] { SwToolkit::FunctorMgr::Instance().Post(&call); });
  worker.join();
  EXPECT_TRUE(WaitFor([&probe] { return probe.ranOnWindowThread.load(); }));

  // The first window is destroyed before the next opens, so the second reads the stay-on-top
  // choice back from the file.
  window.reset();
  auto next = OpenWindow();
  EXPECT_FALSE(StaysOnTop(*next));
  EXPECT_FALSE(next->Form().chbOnTop->isChecked());
  EXPECT_FALSE(StaysOnTop(*next->LogExportedDialog()));
}

TEST_F(MainWindowTest, DoNotShowThisMessageAgainTurnsTheDialogOff) {
  auto window = OpenWindow();
  TfrmLogExported& dialog = *window->LogExportedDialog();
  bool answered = false;
  // ShowModal blocks in the dialog's own event loop, so the test's steps are queued with
  // singleShot(0) to run inside that loop. answered is set only after the click, so ShowModal
  // returning with it true shows the steps ran.
  QTimer::singleShot(0, [&] {
    ASSERT_TRUE(WaitFor([&dialog] { return dialog.isVisible(); }));
    EXPECT_TRUE(StaysOnTop(dialog));
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::CustomizeWindowHint));
    Save(dialog, "dialog-exported.png");
    dialog.chbAskAgain()->setChecked(true);
    QTest::mouseClick(dialog.btnExport(), Qt::LeftButton);
    answered = true;
  });
  dialog.ShowModal();
  EXPECT_TRUE(answered);
  EXPECT_FALSE(dialog.isVisible());
  const Platform::SettingsFile settings(SettingsPath());
  EXPECT_FALSE(settings.ReadBool("GUI Settings", "MessageAfterExport", true));
  // The choice is stored as the text "0", which also reads back as false.
  EXPECT_EQ(settings.ReadString("GUI Settings", "MessageAfterExport", ""), "0");
}

TEST_F(MainWindowTest, EscOnTheExportDoneDialogKeepsWhatTheCheckBoxSays) {
  auto window = OpenWindow();
  TfrmLogExported& dialog = *window->LogExportedDialog();
  // Esc closes the dialog in both states of the box, and the stored value is the opposite of the
  // box. The ReadBool default equals checked, so a value left unwritten would fail the check.
  for (const bool checked : {true, false}) {
    SCOPED_TRACE(checked);
    QTimer::singleShot(0, [&] {
      ASSERT_TRUE(WaitFor([&dialog] { return dialog.isVisible(); }));
      dialog.chbAskAgain()->setChecked(checked);
      QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    dialog.ShowModal();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(Platform::SettingsFile(SettingsPath())
                  .ReadBool("GUI Settings", "MessageAfterExport", checked),
              !checked);
  }
}

TEST_F(MainWindowTest, AKmlThatCannotBeWrittenOnceTheUnitIsReadyIsShownWithItsReason) {
  InstallEarth();
  auto window = OpenWindow();
  OutdoorLog* log = ListALog(*window);
  Raise<ev_DeviceReady>();
  ASSERT_TRUE(window->Form().pnlDeviceInfo->isHidden());  // the status line is out of sight
  // A folder holds the KML file's name: it cannot be written, whoever runs the test.
  const std::filesystem::path kml = logs_.Path() / "log.kml";
  // Makes a folder at the KML file's path.
  std::filesystem::create_directory(kml);

  QTreeWidget* tree = window->GridFrame()->Tree();
  // A double-click on the current row's centre starts the export, which fails on that folder.
  Testing::DoubleClick(tree->viewport(), tree->visualItemRect(tree->currentItem()).center());
  QMessageBox* box = nullptr;
  // The box is searched for among the window's children on each turn of the loop until one is both
  // present and visible.
  ASSERT_TRUE(WaitFor([&] {
    box = window->findChild<QMessageBox*>();
    return box != nullptr && box->isVisible();
  }));
  const std::string text = box->text().toStdString();
  EXPECT_NE(text.find("could not be written"), std::string::npos) << text;
  EXPECT_NE(text.find(kml.string()), std::string::npos) << text;
  Save(*box, "box-export-failed.png");
  // The failed export leaves the log downloaded both in memory and in its stored file, and nothing
  // is written into the folder.
  EXPECT_EQ(log->LogStatus().Get(), LogStatusValue::kDownloaded);
  EXPECT_EQ(OutdoorLog(logs_.File("log.dat")).LogStatus().Get(), LogStatusValue::kDownloaded);
  EXPECT_TRUE(std::filesystem::is_empty(kml));
  QTest::keyClick(box, Qt::Key_Return);
}

TEST_F(MainWindowTest, WithoutGoogleEarthOnlyTheDownloadButtonIsOffered) {
  auto window = OpenWindow();
  const auto& form = window->Form();
  EXPECT_FALSE(form.btnDownloadGoogle->isHidden());
  EXPECT_EQ(form.btnDownloadGoogle->toolTip(),
            "Google Earth is not installed. Click to open the download page.");
  EXPECT_EQ(form.imgGoogle->toolTip(), "Google Earth is not installed.");

  ListALog(*window);
  ASSERT_NE(window->GridFrame()->Tree()->currentItem(), nullptr);
  // FormActivate is called directly so the buttons are worked out again now that a log is current.
  window->FormActivate();
  EXPECT_TRUE(form.btnExport->isHidden());
  EXPECT_FALSE(form.btnDownloadGoogle->isHidden());
  Save(*window, "window-no-google-earth.png");
}

TEST_F(MainWindowTest, WithGoogleEarthTheExportButtonTakesThePlaceOfDownload) {
  InstallEarth();
  auto window = OpenWindow();
  const auto& form = window->Form();
  EXPECT_EQ(form.imgGoogle->toolTip(), "Google Earth Pro 7.3 installed.");
  EXPECT_TRUE(form.btnDownloadGoogle->isHidden());
  EXPECT_TRUE(form.btnExport->isHidden());  // nothing chosen yet

  ListALog(*window);
  window->FormActivate();
  EXPECT_FALSE(form.btnExport->isHidden());
  EXPECT_TRUE(form.btnDownloadGoogle->isHidden());
}

TEST_F(MainWindowTest, TenFailedSearchesLeaveTheConnectButtonAndTheReasonWhenAPortIsLocked) {
  auto window = OpenWindow();
  // The hint source is replaced only around the raised event, then restored to
  // CurrentPermissionHint so later tests see the real ports. The port label must therefore be
  // filled while that event is handled.
  GUIManager::Instance().SetPermissionHintSource([] {
    return PermissionHint(DeniedPort{"/dev/ttyUSB0", "dialout"});
  });
  Raise<ev_DeviceLost>(10, 10);
  GUIManager::Instance().SetPermissionHintSource(CurrentPermissionHint);
  EXPECT_FALSE(window->Form().btnConnect->isHidden());
  EXPECT_EQ(window->GridFrame()->lblDevStatus()->text(), "Device not found.");
  EXPECT_FALSE(window->PortHintLabel()->isHidden());
  Save(*window, "window-device-not-found.png");
}

}  // namespace
}  // namespace Halvo::Outdoor
