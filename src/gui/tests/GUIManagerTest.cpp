// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "core/events/StringTable.h"
#include "core/managers/AppManager.h"
#include "core/managers/DeviceManager.h"
#include "core/managers/GoogleManager.h"
#include "core/managers/LogManager.h"
#include "gui/GUIManager.h"
#include "gui/LogGrid.h"
#include "gui/RegionalTexts.h"
#include "gui/TfraDeviceR7.h"
#include "gui/TfraGrid.h"
#include "gui/TfraNoConn.h"
#include "gui/WindowsColour.h"
#include "gui/tests/GuiTesting.h"
#include "platform/ProgramPaths.h"
#include "platform/earth/LinuxEarthHost.h"
#include "platform/version/testing/FakeTree.h"
#include "storage/DateTime.h"
#include "toolkit/ReceiverQueue.h"

namespace Halvo::Outdoor {
namespace {

using Testing::DoubleClick;
using Testing::MakeLog;
using Testing::Start;
using Testing::WaitFor;

// The controls of the main window that the manager drives, laid out in a plain window, and a
// manager of their own. Google Earth is whatever a fake file tree holds.
class GUIManagerTest : public ::testing::Test {
 protected:
  GUIManagerTest() {
    tree_.MakeFolder("/home/alice");
    auto* layout = new QHBoxLayout(&window_);
    layout->addWidget(noConn_);
    layout->addWidget(device_);
    layout->addWidget(grid_);
    layout->addWidget(connect_);
    layout->addWidget(export_);
    layout->addWidget(panel_);
    auto* panelLayout = new QHBoxLayout(panel_);
    panelLayout->addWidget(message_);
    panelLayout->addWidget(progress_);
    layout->addWidget(portHint_);
    device_->hide();
    export_->hide();
    window_.resize(900, 300);
    window_.show();
    // The wait is an EXPECT, not an ASSERT, because gtest's fatal assertions cannot be used in a
    // constructor. Showing the window first means later pixel grabs and mouse events land on a
    // mapped, laid-out window.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window_));

    // Every control goes to the manager. The preview takes both the image and its background, so
    // tests can check that the two are hidden or shown together.
    gui_.SetDeviceFrame(device_);
    gui_.SetNoConnFrame(noConn_);
    gui_.SetMessageLabel(message_);
    gui_.SetConnectButton(connect_);
    gui_.SetExportButton(export_);
    gui_.SetMessagePanel(panel_);
    gui_.SetProgressBar(progress_);
    gui_.SetDeviceNameLabel(device_->lblDevCode());
    gui_.SetPreview(device_->ImgPreview(), device_->imgBack());
    gui_.SetGrid(grid_->Tree());
    gui_.SetGridStatusLabel(grid_->lblDevStatus());
    gui_.SetPortHintLabel(portHint_);
    gui_.SetUnitChoice(grid_->cmbUnit());
    // These lambdas read host_ and permissionHint_ when called. So a test that calls InstallEarth
    // or sets permissionHint_ after construction still changes what the manager reports.
    gui_.SetEarthStatusSource([this] { return ComputeGEStatus(host_); });
    gui_.SetPermissionHintSource([this] { return permissionHint_; });

    // Documents the manager opens are recorded into opened_. Tests compare that list with the KML
    // path or the download page a double-click should open.
    GoogleManager::Instance().SetDefaultHandler(
        std::make_unique<Testing::RecordingHandler>(opened_));
    // The app singleton outlives each test, so its current log is cleared here and again in the
    // destructor. It may point into logs_, which is freed with the fixture.
    AppManager::Instance().SetCurrentLog(nullptr);
    // Stored logs are looked up under the temporary folder. The stored-logs tests create their
    // DEVICE<serial> folders there.
    LogManager::Instance().SetRootFolder(folder_.Path());
  }

  // The destructor body runs before any member is destroyed, so the singleton drops its pointer
  // while logs_ still owns the log.
  ~GUIManagerTest() override { AppManager::Instance().SetCurrentLog(nullptr); }

  // Writes a config naming an install folder and puts a program file in that folder inside the
  // fake tree. Tests that expect Export shown or a KML written call this before populating.
  void InstallEarth() {
    tree_.Write("/home/alice/.config/Google/GoogleEarthPro.conf",
                "[General]\nInstallDir=/opt/ge\ncurrentVersion=7.3.6\n");
    tree_.WriteProgram("/opt/ge/googleearth", "");
  }

  // Files are named by how many logs came before (log0.dat, then log1.dat), so repeated calls
  // never share a file. ignore=1 makes a log that the grid leaves out; withPreview=false makes one
  // without a preview image.
  OutdoorLog* AddLog(SwToolkit::time_type start, int status, int ignore = 0,
                     bool withPreview = true) {
    const std::string file = folder_.File("log" + std::to_string(logs_.size()) + ".dat");
    logs_.push_back(MakeLog(file, start, status, ignore, 3725, withPreview));
    return logs_.back().get();
  }

  // The map is keyed by start time. Two logs with the same start would collide, and emplace keeps
  // only the first. Populate may be raised again as logs_ grows, to exercise merging into a filled
  // grid.
  void Populate() {
    LogMapType map;
    for (const auto& log : logs_) {
      map.emplace(log->StartTime().Get(), log.get());
    }
    Raise<ev_PopulateGrid>(map);
  }

  QTreeWidget& Tree() { return *grid_->Tree(); }
  OutdoorLog* CurrentLog() { return LogOf(Tree().currentItem()); }
  // Top-level items are read in display order, so comparing vectors checks the grid's sort as well
  // as its contents.
  std::vector<OutdoorLog*> Rows() {
    std::vector<OutdoorLog*> rows;
    for (int i = 0; i < Tree().topLevelItemCount(); ++i) {
      rows.push_back(LogOf(Tree().topLevelItem(i)));
    }
    return rows;
  }
  // isHidden reflects only the widget's own hidden flag, unlike isVisible. So message_ inside a
  // shown panel_ counts as shown whether or not the window is on screen.
  static bool Shown(const QWidget* widget) { return !widget->isHidden(); }

  // What a cell of the grid shows.
  CellLook Cell(int row, std::string_view column) {
    // The style comes from the cell delegate, not from the item, because bold and strike-out are
    // decided there when the cell is drawn. initFrom seeds font and palette from the tree first.
    // The cast relies on the delegate being a LogCellDelegate.
    const QModelIndex index = Tree().model()->index(row, ColumnNamed(Tree(), column));
    QStyleOptionViewItem look;
    look.initFrom(&Tree());
    static_cast<LogCellDelegate*>(Tree().itemDelegateForIndex(index))
        ->initStyleOption(&look, index);
    return {look.text.toStdString(), look.font.bold(), look.font.strikeOut()};
  }

  void MoveMouse(QWidget* over, QPoint at) {
    // A move with no buttons pressed is sent synchronously, so tooltip and cursor can be checked
    // on the next line without spinning the event loop.
    QMouseEvent move(QEvent::MouseMove, at, over->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(over, &move);
  }

  Testing::FakeTree tree_{"gui-earth"};
  // host_ reads tree_'s roots, so it must stay declared after tree_: members are initialized in
  // declaration order.
  Platform::LinuxEarthHost host_{tree_.Roots()};
  Testing::TempFolder folder_{"gui-logs"};
  // logs_ owns every log that grid rows and the app's current log point at.
  std::vector<std::unique_ptr<OutdoorLog>> logs_;
  std::vector<std::string> opened_;
  std::string permissionHint_;

  // Made before the window and gone after it: the window's last layout, as it goes, still
  // asks the manager how its cells look.
  GUIManager gui_;
  QWidget window_;
  // These children are created by default member initializers once window_ exists. window_'s
  // destructor deletes them, never the fixture.
  TfraNoConn* noConn_ = new TfraNoConn(&window_);
  TfraDeviceR7* device_ = new TfraDeviceR7(&window_);
  TfraGrid* grid_ = new TfraGrid(&window_);
  QPushButton* connect_ = new QPushButton("Connect", &window_);
  QPushButton* export_ = new QPushButton("Export to", &window_);
  QWidget* panel_ = new QWidget(&window_);
  QLabel* message_ = new QLabel(panel_);
  QProgressBar* progress_ = new QProgressBar(panel_);
  QLabel* portHint_ = new QLabel(&window_);
};

// The real log manager keeps a unit's stored logs in view while no unit is connected, for one
// test; the last unit connected is remembered here.
class StoredLogsInView {
 public:
  // The getter and setter capture this and work on remembered_. The object must stay in place
  // while installed, and its destructor uninstalls the memory.
  explicit StoredLogsInView(std::string remembered) : remembered_(std::move(remembered)) {
    LogManager::Instance().KeepStoredLogsInView(
        LogManager::LastUnitMemory{[this] { return remembered_; },
                                   [this](const std::string& serial) { remembered_ = serial; }});
  }
  ~StoredLogsInView() { LogManager::Instance().KeepStoredLogsInView(std::nullopt); }

 private:
  std::string remembered_;
};

// Six real logs sit in the unit's folder beside one header-only log and one file that is not a
// log. Only the six are expected in the grid, including the two with ignore=1, which a populated
// grid would drop.
TEST_F(GUIManagerTest, WithoutAUnitItsStoredLogsAreListedAndExportedAsWithIt) {
  InstallEarth();
  const std::filesystem::path unit = folder_.Path() / "DEVICE05180099";
  std::filesystem::create_directories(unit);
  struct Stored {
    SwToolkit::time_type start;
    int status;
    int ignore;  // 1: the unit connected last no longer had it
    double duration;
  };
  // Newest first, as the grid lists them.
  const Stored stored[] = {
      {Start(2011, 3, 4, 12, 0), LogStatusValue::kDownloaded, 0, 359999},
      {Start(2010, 2, 3, 11, 0), LogStatusValue::kDownloaded, 0, 1},
      {Start(2010, 1, 2, 10, 0), LogStatusValue::kExported, 1, 45},
      {Start(2009, 7, 1, 9, 30), LogStatusValue::kDownloaded, 1, 7200},
      {Start(2009, 6, 15, 8, 0), LogStatusValue::kExported, 0, 60},
      {Start(2009, 6, 14, 7, 12), LogStatusValue::kDownloaded, 0, 3725},
  };
  for (const Stored& log : stored) {
    // Names come from LogManager::FileStem, so the manager finds these files as it would find
    // downloaded ones.
    const std::string name = LogManager::FileStem(log.start) + ".dat";
    MakeLog((unit / name).string(), log.start, log.status, log.ignore, log.duration);
  }
  MakeLog((unit / "120101000000.dat").string(), Start(2012, 1, 1), LogStatusValue::kHeaderOnly);
  // This file is expected to be renamed with a .damaged suffix, not listed.
  std::ofstream(unit / "120202000000.dat") << "not a log";
  StoredLogsInView inView("05180099");

  // A search with no unit connected brings in the remembered unit's logs, whose serial matches the
  // DEVICE05180099 folder.
  Raise<ev_LookForDevices>(true);
  ASSERT_EQ(Tree().topLevelItemCount(), 6);
  for (int row = 0; row < 6; ++row) {
    SCOPED_TRACE(row);
    const CellLook date = Cell(row, kColDate);
    EXPECT_EQ(date.text, StartText(stored[row].start));
    // Bold marks logs downloaded but not yet exported: rows 0, 1, 3 and 5 here.
    EXPECT_EQ(date.bold, stored[row].status == LogStatusValue::kDownloaded);
    EXPECT_FALSE(date.strikeOut);
    EXPECT_EQ(Cell(row, kColDuration).text, Storage::DurationText(stored[row].duration));
  }
  EXPECT_TRUE(std::filesystem::exists(unit / "120202000000.dat.damaged"));
  EXPECT_EQ(grid_->lblDevStatus()->text(),
            "6 log(s) stored for unit 05180099, which is not connected.\n"
            "Plug in your device now.");
  EXPECT_TRUE(Shown(noConn_));
  EXPECT_FALSE(Shown(device_));
  EXPECT_FALSE(Shown(grid_->cmbUnit()));  // one unit: nothing to choose
  // The point lies below the sixth row, so the tooltip is the list-wide one, which here names a
  // unit that is not connected.
  MoveMouse(Tree().viewport(), QPoint(5, Tree().viewport()->height() - 3));
  EXPECT_EQ(Tree().toolTip(), "List displays the stored logs of a unit that is not connected.");

  // The newest is chosen; a double-click exports it as it would with the unit.
  OutdoorLog* newest = CurrentLog();
  ASSERT_NE(newest, nullptr);
  EXPECT_TRUE(Shown(export_));
  DoubleClick(Tree().viewport(), Tree().visualItemRect(Tree().currentItem()).center());
  const std::string file = newest->LogFileName().Text();
  // The KML goes beside the log with the same stem. A fresh OutdoorLog reads the file from disk,
  // so the exported status is checked as stored, not just in memory.
  const std::string kml = std::filesystem::path(file).replace_extension(".kml").string();
  EXPECT_EQ(opened_, std::vector<std::string>{kml});
  EXPECT_GT(std::filesystem::file_size(kml), 0u);
  EXPECT_EQ(OutdoorLog(file).LogStatus().Get(), LogStatusValue::kExported);
  EXPECT_FALSE(Cell(0, kColDate).bold);

  // The search's attempts leave the list and the choice as they are.
  Raise<ev_DeviceLost>(1, 10);
  EXPECT_EQ(Tree().topLevelItemCount(), 6);
  EXPECT_EQ(CurrentLog(), newest);
  EXPECT_EQ(AppManager::Instance().CurrentLog(), newest);
  EXPECT_TRUE(Shown(export_));
  Raise<ev_DeviceLost>(10, 10);
  EXPECT_EQ(grid_->lblDevStatus()->text(),
            "6 log(s) stored for unit 05180099, which is not connected.\nDevice not found.");
  EXPECT_EQ(Tree().topLevelItemCount(), 6);
}

TEST_F(GUIManagerTest, SeveralUnitsGetAChoiceAboveTheGridWhileNoneIsConnected) {
  const std::filesystem::path first = folder_.Path() / "DEVICE05180001";
  const std::filesystem::path second = folder_.Path() / "DEVICE05180002";
  std::filesystem::create_directories(first);
  std::filesystem::create_directories(second);
  MakeLog((first / "100101000000.dat").string(), Start(2010, 1, 1), LogStatusValue::kDownloaded);
  MakeLog((second / "110101000000.dat").string(), Start(2011, 1, 1), LogStatusValue::kDownloaded);
  MakeLog((second / "110102000000.dat").string(), Start(2011, 1, 2), LogStatusValue::kExported);
  // The remembered unit is 05180002, so its two logs and its entry are chosen first.
  StoredLogsInView inView("05180002");
  QComboBox* choice = grid_->cmbUnit();

  Raise<ev_LookForDevices>(true);
  EXPECT_EQ(Tree().topLevelItemCount(), 2);
  ASSERT_TRUE(Shown(choice));
  ASSERT_EQ(choice->count(), 2);
  EXPECT_EQ(choice->currentText(), "Unit 05180002");

  // Key_Up moves the combo to the entry above. That entry is 05180001, so the grid switches to its
  // single log and the status counts 1.
  QTest::keyClick(choice, Qt::Key_Up);  // the user picks the other unit
  EXPECT_EQ(choice->currentText(), "Unit 05180001");
  ASSERT_EQ(Tree().topLevelItemCount(), 1);
  EXPECT_EQ(CurrentLog()->StartTime().Get(), Start(2010, 1, 1));
  EXPECT_EQ(grid_->lblDevStatus()->text(),
            "1 log(s) stored for unit 05180001, which is not connected.\n"
            "Plug in your device now.");

  // A unit connects: the grid is its own, and there is nothing to choose.
  Raise<ev_DeviceFound>(93, "05180002", "DEVICE");
  EXPECT_FALSE(Shown(choice));
  EXPECT_EQ(Tree().topLevelItemCount(), 0);
  EXPECT_FALSE(Shown(export_));
  EXPECT_EQ(AppManager::Instance().CurrentLog(), nullptr);
  // Lost before its list was read: the stored logs of the unit connected last come back.
  Raise<ev_DeviceLost>(0, 10);
  EXPECT_TRUE(Shown(choice));
  EXPECT_EQ(choice->currentText(), "Unit 05180002");
  EXPECT_EQ(Tree().topLevelItemCount(), 2);
}

TEST_F(GUIManagerTest, PopulatingAnEmptyGridFocusesTheNewestLogAndShowsExportAndPreview) {
  InstallEarth();
  // Of four logs, the header-only July log and the foreign August log are dropped. June is then
  // the newest left and gets the focus.
  OutdoorLog* older = AddLog(Start(2006, 5, 1), LogStatusValue::kDownloaded);
  OutdoorLog* newer = AddLog(Start(2006, 6, 1), LogStatusValue::kExported);
  AddLog(Start(2006, 7, 1), LogStatusValue::kHeaderOnly);
  AddLog(Start(2006, 8, 1), LogStatusValue::kDownloaded, /*ignore=*/1);
  Populate();

  EXPECT_EQ(Rows(), (std::vector<OutdoorLog*>{newer, older}));  // newest first, header-only
  EXPECT_EQ(CurrentLog(), newer);                               // and foreign logs left out
  EXPECT_EQ(AppManager::Instance().CurrentLog(), newer);
  EXPECT_TRUE(Shown(export_));
  // Both preview parts show, and the image has a pixmap loaded from the June log's preview.
  EXPECT_TRUE(Shown(device_->ImgPreview()));
  EXPECT_TRUE(Shown(device_->imgBack()));
  EXPECT_FALSE(device_->ImgPreview()->pixmap().isNull());
}

TEST_F(GUIManagerTest, PopulatingTwiceAddsNoDuplicateAndKeepsTheFocus) {
  InstallEarth();
  AddLog(Start(2006, 5, 1), LogStatusValue::kDownloaded);
  OutdoorLog* second = AddLog(Start(2006, 6, 1), LogStatusValue::kDownloaded);
  OutdoorLog* third = AddLog(Start(2006, 4, 1), LogStatusValue::kDownloaded);
  Populate();
  // Rows run June, May, April, so row 2 holds the April log named third.
  Tree().setCurrentItem(Tree().topLevelItem(2));
  ASSERT_EQ(CurrentLog(), third);

  // Raising the same map again adds no rows and keeps the focus on the user's choice.
  Populate();
  EXPECT_EQ(Tree().topLevelItemCount(), 3);
  EXPECT_EQ(CurrentLog(), third);

  // A log downloaded meanwhile joins the list in its place; the focus stays.
  OutdoorLog* newest = AddLog(Start(2007, 1, 1), LogStatusValue::kDownloaded);
  Populate();
  EXPECT_EQ(Rows().front(), newest);
  EXPECT_EQ(Tree().topLevelItemCount(), 4);
  EXPECT_EQ(CurrentLog(), third);
  EXPECT_EQ(AppManager::Instance().CurrentLog(), third);
  (void)second;
}

TEST_F(GUIManagerTest, HeaderOnlyLogsAreNeverListed) {
  AddLog(Start(2006, 5, 1), LogStatusValue::kHeaderOnly);
  AddLog(Start(2006, 6, 1), LogStatusValue::kHeaderOnly);
  Populate();
  // A second population of header-only logs still leaves no row, no current item and no Export.
  Populate();
  EXPECT_EQ(Tree().topLevelItemCount(), 0);
  EXPECT_EQ(Tree().currentItem(), nullptr);
  EXPECT_FALSE(Shown(export_));
}

TEST_F(GUIManagerTest, AFocusedLogWithoutPreviewHidesImageAndBackground) {
  InstallEarth();
  OutdoorLog* withPreview = AddLog(Start(2006, 5, 1), LogStatusValue::kDownloaded);
  // The June log, made without a preview, is newest and focused first, so image and background
  // start hidden.
  OutdoorLog* without = AddLog(Start(2006, 6, 1), LogStatusValue::kDownloaded, 0, false);
  Populate();
  ASSERT_EQ(CurrentLog(), without);
  EXPECT_FALSE(Shown(device_->ImgPreview()));
  EXPECT_FALSE(Shown(device_->imgBack()));

  Tree().setCurrentItem(Tree().topLevelItem(1));
  ASSERT_EQ(CurrentLog(), withPreview);
  EXPECT_TRUE(Shown(device_->ImgPreview()));
  EXPECT_TRUE(Shown(device_->imgBack()));

  // A preview file that is not an image counts as missing.
  std::filesystem::resize_file(TrackPreview::PathFor(withPreview->LogFileName().Text()), 10);
  Tree().setCurrentItem(Tree().topLevelItem(0));
  Tree().setCurrentItem(Tree().topLevelItem(1));
  EXPECT_FALSE(Shown(device_->ImgPreview()));
  EXPECT_FALSE(Shown(device_->imgBack()));
}

TEST_F(GUIManagerTest, TenFailedSearchesShowConnectAndDeviceNotFound) {
  Raise<ev_LookForDevices>(true);
  EXPECT_FALSE(Shown(connect_));
  EXPECT_TRUE(Shown(panel_));
  EXPECT_TRUE(Shown(noConn_));
  EXPECT_EQ(grid_->lblDevStatus()->text(), "Plug in your device now.");
  // While searching, the grid's base colour is converted with FromWindowsColour. A found device
  // turns it white.
  EXPECT_EQ(Tree().palette().color(QPalette::Base), FromWindowsColour(0xE8E7E6));

  // Attempts 1 to 9 keep Connect hidden, the panel shown and the plain prompt. Only the attempt
  // equal to the limit changes the view.
  for (int attempt = 1; attempt < 10; ++attempt) {
    Raise<ev_DeviceLost>(attempt, 10);
    EXPECT_FALSE(Shown(connect_)) << attempt;
    EXPECT_TRUE(Shown(panel_)) << attempt;
    EXPECT_EQ(grid_->lblDevStatus()->text(), "Plug in your device now.") << attempt;
  }
  // The hint is read through its callback at the final attempt and shown in portHint_.
  permissionHint_ = "You may not open /dev/ttyUSB0.";
  Raise<ev_DeviceLost>(10, 10);
  EXPECT_TRUE(Shown(connect_));
  EXPECT_FALSE(Shown(panel_));
  EXPECT_TRUE(Shown(noConn_));
  EXPECT_FALSE(Shown(device_));
  EXPECT_EQ(grid_->lblDevStatus()->text(), "Device not found.");
  EXPECT_EQ(portHint_->text(), "You may not open /dev/ttyUSB0.");
  EXPECT_TRUE(Shown(portHint_));

  // A settings file that cannot be read is named instead: it is why no named port was tried.
  namespace fs = std::filesystem;
  const fs::path settings = Halvo::Platform::ProgramPaths::ForRunningProgram().SettingsFile();
  const fs::path aside = settings.string() + ".aside";
  std::error_code ec;
  // The error_code overloads keep a missing settings file from throwing. The original is restored
  // after the check.
  fs::rename(settings, aside, ec);
  fs::create_directory(settings);
  Raise<ev_DeviceLost>(10, 10);
  EXPECT_EQ(portHint_->text().toStdString(),
            "the settings file " + settings.string() + " is a folder, not a regular file");
  fs::remove(settings);
  fs::rename(aside, settings, ec);

  // The next search forgets the hint.
  Raise<ev_LookForDevices>(true);
  // A new search hides both the hint and Connect.
  EXPECT_FALSE(Shown(portHint_));
  EXPECT_FALSE(Shown(connect_));
}

// A unit that answered but could not be used: the reason stands where the hint would.
TEST_F(GUIManagerTest, ASearchThatGaveUpOnAUnitThatAnsweredSaysWhy) {
  const struct {
    SearchFailure failure;
    const char* hint;
  } cases[] = {
      {SearchFailure::kUnidentified,
       "A unit answers, but its serial number or model cannot be read."},
      {SearchFailure::kKeepsFailing,
       "The unit keeps failing: it was lost 3 times in a row with nothing stored in between. "
       "Check the cable and the unit, then press Connect."},
  };
  // The permission hint is set so each case shows that the failure's reason wins over it.
  permissionHint_ = "You may not open /dev/ttyUSB0.";
  for (const auto& c : cases) {
    // Each case starts a new search first, which clears the previous case's hint.
    Raise<ev_LookForDevices>(true);
    Raise<ev_DeviceLost>(10, 10, c.failure);
    EXPECT_TRUE(Shown(connect_)) << c.hint;
    EXPECT_EQ(grid_->lblDevStatus()->text(), "Device not found.");
    EXPECT_EQ(portHint_->text(), c.hint);
    EXPECT_TRUE(Shown(portHint_));
  }
}

TEST_F(GUIManagerTest, AFoundDeviceShowsItsFrameAndAWhiteGrid) {
  Raise<ev_LookForDevices>(true);
  // The third argument shows in the device code label. Until ev_DeviceReady the panel stays up and
  // Connect hidden.
  Raise<ev_DeviceFound>(94, "1234", "DEVICE");
  EXPECT_TRUE(Shown(device_));
  EXPECT_FALSE(Shown(noConn_));
  EXPECT_FALSE(Shown(connect_));
  EXPECT_TRUE(Shown(panel_));
  EXPECT_EQ(device_->lblDevCode()->text(), "DEVICE");
  EXPECT_EQ(grid_->lblDevStatus()->text(), "Downloading log list.");
  EXPECT_EQ(Tree().palette().color(QPalette::Base), QColor(Qt::white));

  Raise<ev_DeviceReady>();
  EXPECT_TRUE(Shown(connect_));
  EXPECT_FALSE(Shown(panel_));

  // Losing the device at attempt 0 swaps back to the no-connection frame.
  Raise<ev_DeviceLost>(0, 10);
  EXPECT_FALSE(Shown(device_));
  EXPECT_TRUE(Shown(noConn_));
}

TEST_F(GUIManagerTest, ProgressAndMessagesReachTheirControls) {
  Raise<ev_DownloadingProgress>(40);
  EXPECT_EQ(progress_->value(), 40);
  // A value above 100, here 250, is expected to show as 100.
  Raise<ev_DownloadingProgress>(250);
  EXPECT_EQ(progress_->value(), 100);

  // After ev_ClearUserMessages and more than third's 1000 ms, the label still reads third. So the
  // queued "dropped" never shows, and clearing leaves the current text.
  RaiseUserMessage(50, "first");
  RaiseUserMessage(50, "second");
  ASSERT_TRUE(WaitFor([this] { return message_->text() == "second"; }));
  RaiseUserMessage(1000, "third");
  RaiseUserMessage(1000, "dropped");
  ASSERT_TRUE(WaitFor([this] { return message_->text() == "third"; }));
  Raise<ev_ClearUserMessages>();
  Testing::Spin(1100);
  EXPECT_EQ(message_->text(), "third");

  // A message is whole in the label's hint too, for when it does not fit.
  RaiseUserMessage(10, "fourth");
  ASSERT_TRUE(WaitFor([this] { return message_->text() == "fourth"; }));
  EXPECT_EQ(message_->toolTip(), "fourth");
}

TEST_F(GUIManagerTest, WithoutGoogleEarthNoExportAndADoubleClickOpensTheDownloadPage) {
  // Without InstallEarth, Export stays hidden even with a focused log. A double-click opens only
  // the download page.
  AddLog(Start(2006, 5, 1), LogStatusValue::kDownloaded);
  Populate();
  ASSERT_NE(Tree().currentItem(), nullptr);
  EXPECT_FALSE(Shown(export_));

  DoubleClick(Tree().viewport(), Tree().visualItemRect(Tree().currentItem()).center());
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0], GoogleManager::kDownloadPage);
}

TEST_F(GUIManagerTest, ADoubleClickOnAFocusedLogExportsItAndItIsNoLongerBold) {
  InstallEarth();
  OutdoorLog* log = AddLog(Start(2006, 5, 1), LogStatusValue::kDownloaded);
  Populate();
  const QRect row = Tree().visualItemRect(Tree().currentItem());
  const QModelIndex date = Tree().model()->index(0, ColumnNamed(Tree(), kColDate));
  QStyleOptionViewItem option;
  option.initFrom(&Tree());
  auto* delegate = static_cast<LogCellDelegate*>(Tree().itemDelegateForIndex(date));
  // dateFont asks the delegate afresh each time, so it sees the status change after export.
  auto dateFont = [&] {
    QStyleOptionViewItem look = option;
    delegate->initStyleOption(&look, date);
    return look.font;
  };
  EXPECT_TRUE(dateFont().bold());
  // What the screen shows of the row, and what drawing it now would show.
  auto onScreen = [&] {
    const QPoint at = Tree().viewport()->mapTo(&window_, row.topLeft());
    return window_.screen()
        ->grabWindow(window_.winId(), at.x(), at.y(), row.width(), row.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  };
  auto drawnNow = [&] {
    return Tree().viewport()->grab(row).toImage().convertToFormat(QImage::Format_RGB32);
  };
  // Spinning 50 ms lets the first paint reach the screen before the bold image is taken.
  Testing::Spin(50);
  const QImage bold = onScreen();
  ASSERT_EQ(bold, drawnNow());

  DoubleClick(Tree().viewport(), row.center());
  EXPECT_EQ(log->LogStatus().Get(), LogStatusValue::kExported);
  const std::filesystem::path kml =
      std::filesystem::path(log->LogFileName().Text()).replace_extension(".kml");
  EXPECT_TRUE(std::filesystem::exists(kml));
  EXPECT_FALSE(dateFont().bold());
  // Without the pointer moving, the row is drawn again in the normal face.
  EXPECT_TRUE(WaitFor([&] { return onScreen() == drawnNow(); }, 1000));
  EXPECT_NE(onScreen(), bold);
}

TEST_F(GUIManagerTest, AFailureToActOnGetsABoxWithItsReasonWhateverTheStatusLineShows) {
  // ev_DeviceReady hides the panel, so the alert cannot rely on the status line being seen.
  Raise<ev_DeviceReady>();
  ASSERT_FALSE(Shown(panel_));  // the status line is out of sight
  const std::string reason =
      "Export stopped: the KML file could not be written (/data/log.kml: Is a directory).";
  Raise<ev_UserAlert>(reason);
  QMessageBox* box = window_.findChild<QMessageBox*>();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(WaitFor([box] { return box->isVisible(); }));
  EXPECT_EQ(box->text().toStdString(), reason);
  EXPECT_EQ(box->windowModality(), Qt::WindowModal);  // the program goes on meanwhile
  // The box may be deleted or only hidden once answered; the wait accepts either.
  const QPointer<QMessageBox> answered(box);
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_TRUE(WaitFor([&answered] { return answered.isNull() || !answered->isVisible(); }));
}

TEST_F(GUIManagerTest, AnUnusableDeviceLibraryLeavesALastingStateAndNoConnectToPress) {
  SwToolkit::ReceiverQueue windowThread;
  // Messages for the window thread go into windowThread. RunUntil runs them here until the hint
  // shows or 10 seconds pass.
  SwToolkit::FunctorMgr::Instance().SetReceiver(&windowThread, SwToolkit::FunctorMgr::kMessage);
  {
    // Giving DeviceManager a library path with no file makes loading fail. The scope ends,
    // destroying devices, before the receiver is reset.
    DeviceManager devices(folder_.Path() / "libr7.so");  // there is none
    AppManager::Instance().Connect();
    EXPECT_TRUE(
        windowThread.RunUntil([this] { return Shown(portHint_); }, std::chrono::seconds(10)));
    EXPECT_TRUE(devices.Idle());
  }
  SwToolkit::FunctorMgr::Instance().SetReceiver(SwToolkit::FunctorMgr::invalid_handle_value, 0);

  // The lasting state shows Connect disabled, with the same text as tooltip and hint, naming the
  // missing library.
  auto expectLastingState = [this](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_TRUE(Shown(noConn_));
    EXPECT_FALSE(Shown(device_));
    EXPECT_TRUE(Shown(connect_));
    EXPECT_FALSE(connect_->isEnabled());
    EXPECT_FALSE(Shown(panel_));
    EXPECT_EQ(grid_->lblDevStatus()->text(), GUIManager::kLibraryUnusableText);
    EXPECT_TRUE(Shown(portHint_));
    EXPECT_NE(portHint_->text().indexOf("libr7.so"), -1) << portHint_->text().toStdString();
    EXPECT_EQ(connect_->toolTip(), portHint_->text());
  };
  expectLastingState("at once");
  Testing::Spin(1200);  // the search's messages have had their time
  expectLastingState("after the messages");
  Raise<ev_LookForDevices>(true);  // whatever asks for another search
  expectLastingState("after another search");
}

TEST_F(GUIManagerTest, RemovingARowNeverMakesItsNeighbourTheLogToExport) {
  InstallEarth();
  OutdoorLog* older = AddLog(Start(2006, 5, 1), LogStatusValue::kDownloaded);
  OutdoorLog* newer = AddLog(Start(2006, 6, 1), LogStatusValue::kDownloaded);
  Populate();
  ASSERT_EQ(AppManager::Instance().CurrentLog(), newer);
  // With the current log cleared first, removing the focused row must leave it cleared. The
  // neighbouring row must not become current.
  AppManager::Instance().SetCurrentLog(nullptr);  // as connecting does before the logs go

  Raise<ev_RemoveFromGrid>(newer);
  EXPECT_EQ(Rows(), std::vector<OutdoorLog*>{older});
  EXPECT_EQ(AppManager::Instance().CurrentLog(), nullptr);
  // Removing a log that is no longer listed changes nothing.
  Raise<ev_RemoveFromGrid>(newer);  // nothing left to remove
  EXPECT_EQ(Tree().topLevelItemCount(), 1);
}

TEST_F(GUIManagerTest, HintsAndCursorFollowTheMouse) {
  InstallEarth();
  AddLog(Start(2006, 5, 1), LogStatusValue::kDownloaded);
  AddLog(Start(2006, 6, 1), LogStatusValue::kExported);
  Populate();
  QWidget* rows = Tree().viewport();
  const QPoint focused = Tree().visualItemRect(Tree().topLevelItem(0)).center();
  const QPoint other = Tree().visualItemRect(Tree().topLevelItem(1)).center();

  // Over the focused row the hint says double-click and the cursor is a hand. Over the other row
  // it says select, with the arrow.
  MoveMouse(rows, focused);
  EXPECT_EQ(Tree().toolTip(), "Double-click log to export.");
  EXPECT_EQ(rows->cursor().shape(), Qt::PointingHandCursor);
  MoveMouse(rows, other);
  EXPECT_EQ(Tree().toolTip(), "Select log to export.");
  EXPECT_EQ(rows->cursor().shape(), Qt::ArrowCursor);
  // Below the rows, with no stored-logs memory installed, the list-wide hint speaks of the
  // connected device.
  MoveMouse(rows, QPoint(5, rows->height() - 3));
  EXPECT_EQ(Tree().toolTip(), "List displays the current content of the connected device.");

  QHeaderView* header = Tree().header();
  QWidget* titles = header->viewport();
  MoveMouse(titles, QPoint(header->sectionPosition(0) + 5, header->height() / 2));
  EXPECT_EQ(Tree().toolTip(), "Click to sort log list by date.");
  EXPECT_EQ(titles->cursor().shape(), Qt::PointingHandCursor);
  MoveMouse(titles, QPoint(header->sectionPosition(1) + 5, header->height() / 2));
  EXPECT_EQ(Tree().toolTip(), "Click to sort log list by duration.");

  // Clicking a header sorts the other way round.
  QTest::mouseClick(titles, Qt::LeftButton, {},
                    QPoint(header->sectionPosition(0) + 5, header->height() / 2));
  EXPECT_EQ(Rows().front()->StartTime().Get(), Start(2006, 5, 1));
}

}  // namespace
}  // namespace Halvo::Outdoor
