// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/GUIManager.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QSignalBlocker>
#include <QStatusTipEvent>
#include <algorithm>

#include "core/events/StringTable.h"
#include "core/managers/AppManager.h"
#include "core/managers/DeviceManager.h"
#include "core/managers/GoogleManager.h"
#include "core/managers/LogManager.h"
#include "core/preview/TrackPreview.h"
#include "gui/GpxSaveMenu.h"
#include "gui/LogGrid.h"
#include "gui/RegionalTexts.h"
#include "gui/SerialAccess.h"
#include "gui/WindowsColour.h"
#include "platform/SettingsFile.h"
#include "storage/OutdoorLog.h"

namespace Halvo::Outdoor {
namespace {

// Hands the mouse moves over the grid's rows and header to the manager.
class GridMouseFilter : public QObject {
 public:
  using Handler = std::function<void(QWidget*, const QPoint&)>;
  GridMouseFilter(Handler handler, QObject* parent)
      : QObject(parent), handler_(std::move(handler)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseMove) {
      handler_(static_cast<QWidget*>(watched),
               static_cast<QMouseEvent*>(event)->position().toPoint());
    }
    return false;
  }

 private:
  Handler handler_;
};

bool Shown(const QWidget* widget) {
  return widget != nullptr && !widget->isHidden();
}

void SetShown(QWidget* widget, bool shown) {
  if (widget != nullptr) {
    widget->setVisible(shown);
  }
}

// Why the search gave up although a unit answered, below "Device not found.".
std::string FailureText(SearchFailure failure) {
  if (failure == SearchFailure::kUnidentified) {
    return "A unit answers, but its serial number or model cannot be read.";
  }
  return "The unit keeps failing: it was lost " +
         std::to_string(DeviceManager::kMaximumFailedConnections) +
         " times in a row with nothing stored in between. Check the cable and the unit, then "
         "press Connect.";
}

}  // namespace

GUIManager::GUIManager()
    : TValueEventObserverProxy<GUIManager, ev_GetDeviceContent>(this,
                                                                &GUIManager::OnGetDeviceContent),
      progressObserver_(this, &GUIManager::OnDownloadingProgress),
      finishedObserver_(this, &GUIManager::OnDownloadingFinished),
      lostObserver_(this, &GUIManager::OnDeviceLost),
      messageObserver_(this, &GUIManager::OnUserMessage),
      readyObserver_(this, &GUIManager::OnDeviceReady),
      lookObserver_(this, &GUIManager::OnLookForDevices),
      populateObserver_(this, &GUIManager::OnPopulateGrid),
      removeObserver_(this, &GUIManager::OnRemoveFromGrid),
      clearObserver_(this, &GUIManager::OnClearUserMessages),
      foundObserver_(this, &GUIManager::OnDeviceFound),
      alertObserver_(this, &GUIManager::OnUserAlert),
      libraryObserver_(this, &GUIManager::OnDeviceLibraryUnusable),
      sendObserver_(this, &GUIManager::OnSendToGoogle),
      storedObserver_(this, &GUIManager::OnStoredLogsShown),
      messages_([this](const std::string& text) { ShowMessage(text); }),
      earthStatus_([] { return GoogleManager::Instance().Status(); }),
      permissionHint_(CurrentPermissionHint) {}

GUIManager::~GUIManager() = default;

// ---- controls -------------------------------------------------------------------------------

void GUIManager::SetPreview(QLabel* image, QLabel* background) {
  previewImage_ = image;
  previewBackground_ = background;
}

void GUIManager::SetGrid(QTreeWidget* grid) {
  grid_ = grid;
  if (grid == nullptr) {
    return;
  }
  QObject::connect(
      grid, &QTreeWidget::currentItemChanged, grid,
      [this](QTreeWidgetItem* current, QTreeWidgetItem*) { OnFocusedNodeChanged(current); });
  QObject::connect(grid, &QTreeWidget::itemDoubleClicked, grid,
                   [this](QTreeWidgetItem* item, int) { OnDblClick(item); });
  GpxSaveMenu::Attach(grid);
  auto* filter = new GridMouseFilter(
      [this](QWidget* source, const QPoint& position) { OnGridMouseMove(source, position); }, grid);
  // Item views take their mouse events on their viewports, the header too.
  for (QWidget* area : {grid->viewport(), grid->header()->viewport()}) {
    area->setMouseTracking(true);
    area->installEventFilter(filter);
  }
  for (std::string_view column : {kColDate, kColDuration}) {
    const int index = ColumnNamed(*grid, column);
    if (index >= 0) {
      grid->setItemDelegateForColumn(
          index, new LogCellDelegate(
                     std::string(column),
                     [this](OutdoorLog* log, std::string_view name) { return DrawCell(log, name); },
                     grid));
    }
  }
}

void GUIManager::SetUnitChoice(QComboBox* choice) {
  unitChoice_ = choice;
  if (choice == nullptr) {
    return;
  }
  QObject::connect(choice, &QComboBox::activated, choice, [this, choice](int index) {
    // Refused while a unit is connected: the choice is hidden then, and the grid is the unit's.
    LogManager::Instance().ShowStoredLogs(choice->itemData(index).toString().toStdString());
  });
}

// ---- direct operations ----------------------------------------------------------------------

void GUIManager::ShowDevice(const std::string& name) {
  storedView_ = false;
  storedStatus_.clear();
  SetShown(unitChoice_, false);
  SetShown(messagePanel_, true);
  SetShown(connectButton_, false);
  ShowSourceFrame(true);
  ShowPortHint({});
  if (deviceNameLabel_ != nullptr) {
    deviceNameLabel_->setText(QString::fromStdString(name));
  }
  SetGridLook(kDeviceGridColour, kStrDownloadingLogList);
}

void GUIManager::ShowPreview(OutdoorLog* log) {
  if (previewImage_ == nullptr) {
    return;
  }
  QPixmap preview =
      log != nullptr
          ? QPixmap::fromImage(TrackPreview::Load(TrackPreview::PathFor(log->LogFileName().Text())))
          : QPixmap();
  const bool shown = !preview.isNull();
  if (shown) {
    // The bottom-left pixel is the background: it lets the frame's artwork show through.
    const QColor background = preview.toImage().pixelColor(0, preview.height() - 1);
    preview.setMask(preview.createMaskFromColor(background, Qt::MaskInColor));
    previewImage_->setPixmap(preview);
  }
  previewImage_->setVisible(shown);
  SetShown(previewBackground_, shown);
}

// ---- observers ------------------------------------------------------------------------------

void GUIManager::OnGetDeviceContent(const ev_GetDeviceContent::EventType&) {}

void GUIManager::OnDeviceFound(const ev_DeviceFound::EventType& event) {
  ShowDevice(event->name);
}

void GUIManager::OnDownloadingProgress(const ev_DownloadingProgressEvent& event) {
  if (progressBar_ != nullptr) {
    progressBar_->setValue(std::clamp(event->percent, 0, 100));
  }
}

void GUIManager::OnDownloadingFinished(const ev_DownloadingFinishedEvent&) {}

void GUIManager::OnDeviceLost(const ev_DeviceLostEvent& event) {
  const bool gaveUp = connectButton_ != nullptr && event->attempts == event->maximum;
  SetShown(connectButton_, gaveUp);
  if (gaveUp) {
    ShowNoUnitStatus(LoadStr(kStrDeviceNotFound));
    // A settings file that cannot be read (a folder or a named pipe in its place) is why no
    // named port was tried: say so rather than leave "not found" unexplained.
    const std::string settingsProblem = Platform::SettingsFile::ForRunningProgram().Problem();
    if (!settingsProblem.empty()) {
      ShowPortHint(settingsProblem);
    } else {
      ShowPortHint(event->failure == SearchFailure::kNoAnswer ? permissionHint_()
                                                              : FailureText(event->failure));
    }
  }
  ShowSourceFrame(false);
  SyncMessagePanel();
  if (!Shown(connectButton_)) {
    ShowNoUnitStatus(LoadStr(kStrPlugInDevice));
  }
}

void GUIManager::OnUserMessage(const ev_UserMessageEvent& event) {
  messages_.Append(MessTime{event->text, event->time});
}

void GUIManager::OnDeviceReady(const ev_DeviceReadyEvent&) {
  SetShown(connectButton_, true);
  SyncMessagePanel();
}

void GUIManager::OnLookForDevices(const ev_LookForDevices::EventType&) {
  if (!libraryProblem_.empty()) {
    ShowLibraryProblem();  // a search cannot succeed: the window does not pretend it runs
    return;
  }
  SetShown(messagePanel_, true);
  SetShown(connectButton_, false);
  ShowSourceFrame(false);
  // A stored log chosen without the unit stays chosen through the search's attempts.
  SetShown(exportButton_, ExportOffered());
  ShowPortHint({});
  SetGridColour(kSearchingGridColour);
  ShowNoUnitStatus(LoadStr(kStrPlugInDevice));
  SetShown(previewImage_, false);
  SetShown(previewBackground_, false);
}

void GUIManager::OnPopulateGrid(const ev_PopulateGrid::EventType& event) {
  if (grid_ == nullptr) {
    return;
  }
  const bool wasEmpty = grid_->topLevelItemCount() == 0;
  bool added = false;
  for (const auto& [start, log] : event->logs) {
    if (log != nullptr && Listed(RowFacts(*log)) && RowOf(log) == nullptr) {
      grid_->insertTopLevelItem(0, new LogItem(log));
      added = true;
    }
  }
  grid_->sortItems(grid_->sortColumn(), grid_->header()->sortIndicatorOrder());
  grid_->viewport()->update();
  if (grid_->topLevelItemCount() > 0 && wasEmpty) {
    FocusTopRow();
  } else if (added && grid_->currentItem() != nullptr) {
    ScrollTopIntoView();
  }
  if (storedView_) {
    ShowNoUnitStatus(noUnitStatus_);
  } else {
    SetGridStatus(FormatStr(kStrLogsFound, LogManager::Instance().DeviceLogCount()));
  }
}

void GUIManager::OnRemoveFromGrid(const ev_RemoveFromGrid::EventType& event) {
  if (grid_ == nullptr) {
    return;
  }
  // The log is about to be destroyed, and so, usually, are its neighbours: the row that takes
  // the focus must not make one of them the log to export.
  const QSignalBlocker quiet(grid_);
  delete RowOf(event->log);
  if (event->log == AppManager::Instance().CurrentLog()) {
    // The log to export goes with it, and so does what its preview shows.
    SetShown(exportButton_, false);
    SetShown(previewImage_, false);
    SetShown(previewBackground_, false);
  }
}

void GUIManager::OnClearUserMessages(const ev_ClearUserMessages&) {
  messages_.Clear();
}

// The status line is hidden once the unit is ready, and a timed message may be gone before
// the user looks: a failure to act on gets a box of its own. It does not hold up the
// program; the window waits for it to be answered.
void GUIManager::OnUserAlert(const ev_UserAlertEvent& event) {
  QWidget* window = grid_ != nullptr ? grid_->window() : nullptr;
  const QString title = window != nullptr ? window->windowTitle() : QString("Halvo Trailmill");
  auto* box = new QMessageBox(QMessageBox::Warning, title, QString::fromStdString(event->text),
                              QMessageBox::Ok, window);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

void GUIManager::OnDeviceLibraryUnusable(const ev_DeviceLibraryUnusableEvent& event) {
  libraryProblem_ = event->problem;
  ShowLibraryProblem();
}

// This manager hears the export first; the repaint it asks for runs once the export has
// marked the log, so that the row loses its bold face without waiting for the pointer.
void GUIManager::OnSendToGoogle(const ev_SendToGoogle::EventType&) {
  if (grid_ != nullptr) {
    grid_->viewport()->update();
  }
}

void GUIManager::OnStoredLogsShown(const ev_StoredLogsShownEvent& event) {
  storedView_ = true;
  storedStatus_ = event->serial.empty() ? std::string()
                                        : FormatStr(kStrLogsStored, event->count, event->serial);
  ShowUnitChoice(event->units, event->serial);
  ShowNoUnitStatus(noUnitStatus_);
}

// ---- grid -----------------------------------------------------------------------------------

void GUIManager::OnFocusedNodeChanged(QTreeWidgetItem* item) {
  OutdoorLog* log = LogOf(item);
  if (log == nullptr) {
    return;
  }
  if (log->LogStatus().Get() != LogStatusValue::kHeaderOnly) {
    SetShown(exportButton_, ExportAllowed());
    AppManager::Instance().SetCurrentLog(log);
    ShowPreview(log);
  } else {
    LogManager::Instance().SetPriorityLog(log);
  }
}

void GUIManager::OnDblClick(QTreeWidgetItem* item) {
  if (grid_ == nullptr || grid_->currentItem() == nullptr || item != grid_->currentItem()) {
    return;
  }
  if (ExportAllowed()) {
    AppManager::Instance().SendCurrentLog();
  } else {
    GoogleManager::Instance().OpenDownloadPage();
  }
}

void GUIManager::OnGridMouseMove(QWidget* source, const QPoint& position) {
  if (grid_ == nullptr) {
    return;
  }
  LogFacts facts;
  const GridSpot spot = SpotAt(source, position, facts);
  ShowHint(source, HintFor(spot, [this] { return SelectedLogHintId(EarthStatus()); }));
}

GridSpot GUIManager::SpotAt(QWidget* source, const QPoint& position, LogFacts& facts) const {
  GridSpot spot;
  spot.hasFocusedRow = grid_->currentItem() != nullptr;
  spot.storedLogs = storedView_;
  if (source == grid_->header()->viewport()) {
    const int index = grid_->header()->logicalIndexAt(position);
    if (index >= 0) {
      spot.kind = GridSpot::Kind::Header;
      spot.column = ColumnName(*grid_, index);
    }
    return spot;
  }
  QTreeWidgetItem* item = grid_->itemAt(position);
  if (item != nullptr && item == grid_->currentItem()) {
    spot.kind = GridSpot::Kind::FocusedRow;
  } else if (OutdoorLog* log = LogOf(item)) {
    facts = RowFacts(*log);
    spot.kind = GridSpot::Kind::OtherRow;
    spot.log = &facts;
  }
  return spot;
}

void GUIManager::ShowHint(QWidget* source, const GridHint& hint) {
  source->setCursor(hint.handCursor ? Qt::PointingHandCursor : Qt::ArrowCursor);
  const QString text = QString::fromUtf8(LoadStr(hint.stringId));
  grid_->setToolTip(text);
  grid_->setStatusTip(text);
  if (text != shownHint_) {
    shownHint_ = text;
    QStatusTipEvent tip(text);
    QCoreApplication::sendEvent(grid_, &tip);
  }
}

CellLook GUIManager::DrawCell(OutdoorLog* log, std::string_view column) {
  if (log == nullptr) {
    return {};
  }
  const LogFacts facts = RowFacts(*log);
  if (column == kColDate) {
    return DateCell(facts, StartText(facts.start));
  }
  return DurationCell(facts);
}

// IGNORE tells which stored logs the connected unit no longer has; without a unit every stored
// log is listed, and none is struck out.
LogFacts GUIManager::RowFacts(OutdoorLog& log) const {
  LogFacts facts = FactsOf(log);
  if (storedView_) {
    facts.ignore = 0;
  }
  return facts;
}

QTreeWidgetItem* GUIManager::RowOf(const OutdoorLog* log) const {
  for (int row = 0; row < grid_->topLevelItemCount(); ++row) {
    QTreeWidgetItem* item = grid_->topLevelItem(row);
    if (LogOf(item) == log) {
      return item;
    }
  }
  return nullptr;
}

void GUIManager::FocusTopRow() {
  QTreeWidgetItem* top = grid_->topLevelItem(0);
  if (grid_->currentItem() == top) {
    OnFocusedNodeChanged(top);
  } else {
    grid_->setCurrentItem(top);
  }
}

void GUIManager::ScrollTopIntoView() {
  QTreeWidgetItem* top = grid_->topLevelItem(0);
  const int rowHeight = grid_->visualItemRect(top).height();
  if (rowHeight <= 0) {
    return;
  }
  const int visibleRows = grid_->viewport()->height() / rowHeight;
  const int focused = grid_->indexOfTopLevelItem(grid_->currentItem());
  if (visibleRows - focused > 1) {
    grid_->scrollToItem(top);
  }
}

// ---- helpers --------------------------------------------------------------------------------

void GUIManager::SetGridLook(unsigned windowsColour, int statusTextId) {
  if (grid_ == nullptr) {
    return;
  }
  SetGridColour(windowsColour);
  SetGridStatus(LoadStr(statusTextId));
}

void GUIManager::SetGridColour(unsigned windowsColour) {
  if (grid_ == nullptr) {
    return;
  }
  QPalette palette = grid_->palette();
  palette.setColor(QPalette::Base, FromWindowsColour(windowsColour));
  grid_->setPalette(palette);
}

void GUIManager::ShowMessage(const std::string& text) {
  if (messageLabel_ == nullptr) {
    return;
  }
  // The status line keeps its width: a longer message is cut off there (the layout does
  // not give way to it) and shown whole as the label's hint.
  const QString message = QString::fromStdString(text);
  messageLabel_->setText(message);
  messageLabel_->setToolTip(message);
}

void GUIManager::SetGridStatus(const std::string& text) {
  if (gridStatusLabel_ != nullptr) {
    gridStatusLabel_->setText(QString::fromStdString(text));
  }
}

// Without a unit the status under the grid says whose stored logs it lists, then why no unit
// is connected.
void GUIManager::ShowNoUnitStatus(const std::string& text) {
  noUnitStatus_ = text;
  if (!storedView_ || storedStatus_.empty()) {
    SetGridStatus(text);
  } else {
    SetGridStatus(text.empty() ? storedStatus_ : storedStatus_ + "\n" + text);
  }
}

void GUIManager::ShowUnitChoice(const std::vector<std::string>& units, const std::string& shown) {
  if (unitChoice_ == nullptr) {
    return;
  }
  const QSignalBlocker quiet(unitChoice_);
  unitChoice_->clear();
  for (const std::string& unit : units) {
    const QString serial = QString::fromStdString(unit);
    unitChoice_->addItem(QObject::tr("Unit %1").arg(serial), serial);
  }
  unitChoice_->setCurrentIndex(unitChoice_->findData(QString::fromStdString(shown)));
  unitChoice_->setVisible(units.size() > 1);
}

void GUIManager::ShowSourceFrame(bool device) {
  SetShown(deviceFrame_, device);
  SetShown(noConnFrame_, !device);
}

void GUIManager::SyncMessagePanel() {
  SetShown(messagePanel_, !Shown(connectButton_));
}

void GUIManager::ShowPortHint(const std::string& text) {
  if (portHintLabel_ != nullptr) {
    portHintLabel_->setText(QString::fromStdString(text));
    portHintLabel_->setVisible(!text.empty());
  }
}

// Lasts for the rest of the run: the no-connection frame, the reason on the status line and a
// Connect button that cannot be pressed.
void GUIManager::ShowLibraryProblem() {
  ShowSourceFrame(false);
  if (connectButton_ != nullptr) {
    connectButton_->setEnabled(false);
    connectButton_->setToolTip(QString::fromStdString(libraryProblem_));
    connectButton_->setStatusTip(QString::fromStdString(libraryProblem_));
    connectButton_->show();
  }
  SyncMessagePanel();
  SetGridColour(kSearchingGridColour);
  ShowNoUnitStatus(kLibraryUnusableText);
  ShowPortHint(libraryProblem_);
}

bool GUIManager::ExportAllowed() const {
  return SummarizeGEStatus(EarthStatus()).exportAllowed;
}

bool GUIManager::ExportOffered() const {
  OutdoorLog* current = AppManager::Instance().CurrentLog();
  return grid_ != nullptr && current != nullptr && LogOf(grid_->currentItem()) == current &&
         ExportAllowed();
}

}  // namespace Halvo::Outdoor
