// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/TfrmPathwickMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTreeWidget>

#include "core/managers/AppManager.h"
#include "core/managers/DeviceManager.h"
#include "core/managers/GEStatus.h"
#include "core/managers/GoogleManager.h"
#include "gui/GUIManager.h"
#include "gui/GuiResources.h"
#include "gui/TrackWindow.h"
#include "gui/WindowsColour.h"
#include "platform/version/VersionInfo.h"
#include "toolkit/Diagnostics.h"
#include "toolkit/FunctorMgr.h"

namespace Halvo::Outdoor {
namespace {

void SetHint(QWidget* widget, const std::string& text) {
  const QString hint = QString::fromStdString(text);
  widget->setToolTip(hint);
  widget->setStatusTip(hint);
}

// autoFillBackground is needed for the Window colour to be painted behind a child widget; the
// palette change alone does not paint it.
void Fill(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, colour);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

}  // namespace

// FunctorMgr's instance is made first, then WindowReceiver's; as receiver_ is the first member
// initialised, both exist before the form, the frames and any manager call in the constructor.
WindowReceiver& TfrmPathwickMain::ReceiverBeforeManagers() {
  SwToolkit::FunctorMgr::Instance();
  return WindowReceiver::Instance();
}

// The GUI resources are initialised before setupUi builds the widgets into the window; ui_ is
// filled by a member initialiser, so every widget exists before the constructor body runs.
Ui::TfrmPathwickMain TfrmPathwickMain::BuildForm(QMainWindow* window) {
  InitGuiResources();
  Ui::TfrmPathwickMain ui;
  ui.setupUi(window);
  return ui;
}

TfrmPathwickMain::TfrmPathwickMain(QWidget* parent, GuiSettings settings)
    : QMainWindow(parent),
      receiver_(ReceiverBeforeManagers()),
      ui_(BuildForm(this)),
      configurer_(),
      settings_(std::move(settings)) {
  // The order matters: SetUpWindow makes the port hint label and CreateFrames makes the frames,
  // and HandControlsToGUIManager hands both over; RegisterReceiver precedes portWatch_, whose
  // watcher posts calls from its own thread.
  SetUpWindow();
  ApplyWindowStyle(settings_.StayOnTop());
  ui_.chbOnTop->setChecked(settings_.StayOnTop());
  CreateFrames();
  HandControlsToGUIManager();
  RegisterReceiver();
  portWatch_.emplace();
  ConnectHandlers();
  // Runs once the event loop turns, after construction, as the form's creation handler did.
  QMetaObject::invokeMethod(
      this, [this] { FormCreate(); }, Qt::QueuedConnection);
}

// GoogleManager's pointer to the export dialog is cleared first: the dialog is a child of this
// window and is deleted with it after this body runs.
TfrmPathwickMain::~TfrmPathwickMain() {
  GoogleManager::Instance().SetExportDoneDialog(nullptr);
  GUIManager::Instance().StopMessages();
  receiver_.Detach(this);
}

void TfrmPathwickMain::SetUpWindow() {
  const std::string version =
      Platform::VersionText(Platform::VersionInfo(), false, true, true, true);
  setWindowTitle(QString::fromStdString("Halvo Trailmill " + version));
  // A fixed frame with the system menu and a minimise box, no maximise.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  Fill(this, FromWindowsColour(kColour));
  Fill(ui_.Panel1, Qt::white);
  // The label stays hidden until GUIManager shows it; stretch 1 gives it the status bar's spare
  // width, and word wrap lets a long hint break.
  lblPortHint_ = new QLabel(ui_.Status);
  lblPortHint_->setWordWrap(true);
  lblPortHint_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lblPortHint_->hide();
  ui_.Status->addWidget(lblPortHint_, 1);
  // screen() can be null, and then the window keeps the position it was given.
  if (QScreen* screen = this->screen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

void TfrmPathwickMain::CreateFrames() {
  // The no-connection frame and the device frame share the source panel's layout; the device frame
  // starts hidden, so only the no-connection frame shows.
  fraNoConn_ = new TfraNoConn(ui_.pnlSource);
  ui_.laySource->addWidget(fraNoConn_);
  fraGrid_ = new TfraGrid(ui_.pnlGrid);
  ui_.layGrid->addWidget(fraGrid_);
  fraDevice_ = new TfraDeviceR7(ui_.pnlSource);
  ui_.laySource->addWidget(fraDevice_);
  fraDevice_->hide();
  // The dialog is a child of this window, so ShowModal centres it over this window; GoogleManager
  // gets only the pointer.
  frmLogExported_ = new TfrmLogExported(this);
  GoogleManager::Instance().SetExportDoneDialog(frmLogExported_);
}

// Each pointer handed over here is to a widget made by SetUpWindow or CreateFrames, so both must
// have run first.
void TfrmPathwickMain::HandControlsToGUIManager() {
  GUIManager& gui = GUIManager::Instance();
  gui.SetDeviceFrame(fraDevice_);
  gui.SetNoConnFrame(fraNoConn_);
  gui.SetMessageLabel(ui_.lblDeviceInfo);
  gui.SetConnectButton(ui_.btnConnect);
  gui.SetExportButton(ui_.btnExport);
  gui.SetMessagePanel(ui_.pnlDeviceInfo);
  gui.SetProgressBar(ui_.DeviceProgress);
  gui.SetPreview(fraDevice_->ImgPreview(), fraDevice_->imgBack());
  gui.SetDeviceNameLabel(fraDevice_->lblDevCode());
  gui.SetGrid(fraGrid_->Tree());
  gui.SetGridStatusLabel(fraGrid_->lblDevStatus());
  gui.SetUnitChoice(fraGrid_->cmbUnit());
  gui.SetPortHintLabel(lblPortHint_);
}

void TfrmPathwickMain::RegisterReceiver() {
  receiver_.Attach(this);
  // This runs at construction and again after each stay-on-top change, since changing the window
  // flags re-creates the native window.
  SwToolkit::FunctorMgr::Instance().SetReceiver(&receiver_, SwToolkit::FunctorMgr::kMessage);
}

void TfrmPathwickMain::ApplyWindowStyle(bool onTop) {
  // Visibility is read before the change because setWindowFlag hides a visible window; before the
  // first show, nothing is shown here.
  const bool wasVisible = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
  if (wasVisible) {
    show();  // changing the flags re-creates the native window, hidden
  }
}

void TfrmPathwickMain::ConnectHandlers() {
  connect(ui_.btnConnect, &QPushButton::clicked, this, [this] { btnConnectClick(); });
  connect(ui_.btnExport, &QPushButton::clicked, this, [this] { btnSendClick(); });
  connect(ui_.btnDownloadGoogle, &QPushButton::clicked, this, [this] { btnDownloadGoogleClick(); });
  connect(ui_.chbOnTop, &QCheckBox::clicked, this,
          [this](bool checked) { chbOnTopClick(checked); });
  // Only the change to the active state calls FormActivate; going inactive or hidden does nothing.
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
          [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) {
              FormActivate();
            }
          });
}

// ---- handlers -------------------------------------------------------------------------------

void TfrmPathwickMain::FormCreate() {
  // This is the same path as btnConnectClick: the Connect button is hidden while AppManager tries
  // to connect.
  ui_.btnConnect->hide();
  AppManager::Instance().Connect();
}

void TfrmPathwickMain::btnConnectClick() {
  ui_.btnConnect->hide();
  AppManager::Instance().Connect();
}

void TfrmPathwickMain::btnSendClick() {
  AppManager::Instance().SendCurrentLog();
}

void TfrmPathwickMain::btnDownloadGoogleClick() {
  GoogleManager::Instance().OpenDownloadPage();
}

void TfrmPathwickMain::chbOnTopClick(bool checked) {
  // The window changes first, then the receiver is registered again for the new native window,
  // then the setting is stored.
  ApplyWindowStyle(checked);
  RegisterReceiver();
  VERIFY(settings_.SetStayOnTop(checked));
}

// The first steps of the program's end: the window takes no more marshalled calls (a call
// the worker posts from now on is dropped), the worker's work stops, and a dialog or message
// box still open over the window is closed with it, so that the event loop can end. The
// managers go at process exit (see main).
void TfrmPathwickMain::FormClose() {
  receiver_.Detach(this);
  DeviceManager::Instance().SetStopping();
  // The track windows are the main window's: they go with it.
  for (TrackWindow* track : findChildren<TrackWindow*>(Qt::FindDirectChildrenOnly)) {
    track->close();
  }
  // The top modal widget is closed again and again; the loop ends when none is left, or when one
  // refuses to close or is still the active modal after closing, which would otherwise loop
  // forever.
  while (QWidget* modal = QApplication::activeModalWidget()) {
    if (!modal->close() || QApplication::activeModalWidget() == modal) {
      break;
    }
  }
}

void TfrmPathwickMain::FormActivate() {
  // exportAllowed decides which button shows: Export (only while a grid row is current) or the
  // Google Earth download button, whose hint is set only when it is visible.
  const GEStatusSummary summary = SummarizeGEStatus(GUIManager::Instance().EarthStatus());
  SetHint(ui_.imgGoogle, summary.statusText);
  if (!summary.exportAllowed) {
    SetHint(ui_.btnDownloadGoogle, summary.downloadHint);
  }
  // With no current log, the Export button's visibility is left as GUIManager set it.
  if (fraGrid_->Tree()->currentItem() != nullptr) {
    ui_.btnExport->setVisible(summary.exportAllowed);
  }
  ui_.btnDownloadGoogle->setVisible(!summary.exportAllowed);
}

void TfrmPathwickMain::BringToFront() {
  // showNormal restores a minimised window; raise and activateWindow then bring it forward and ask
  // for focus.
  if (isMinimized()) {
    showNormal();
  }
  show();
  raise();
  activateWindow();
}

// ---- Qt events ------------------------------------------------------------------------------

bool TfrmPathwickMain::event(QEvent* event) {
  // Marshalled calls arrive as events; Deliver returns true for those it takes, and any other
  // event goes on to QMainWindow.
  if (WindowReceiver::Deliver(event)) {
    return true;
  }
  return QMainWindow::event(event);
}

void TfrmPathwickMain::closeEvent(QCloseEvent* event) {
  FormClose();
  // The close is always accepted; FormClose only begins the shutdown.
  event->accept();
}

void TfrmPathwickMain::showEvent(QShowEvent* event) {
  // The base handler runs first; FormActivate runs on the first show only, and afterwards only on
  // application activation.
  QMainWindow::showEvent(event);
  if (!shownOnce_) {
    // Without a window manager the application may never be "activated": show Google
    // Earth's state from the start.
    shownOnce_ = true;
    FormActivate();
  }
}

}  // namespace Halvo::Outdoor
