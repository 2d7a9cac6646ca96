// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>
#include <QMainWindow>
#include <optional>

#include "core/managers/PortWatch.h"
#include "gui/AppConfigurer.h"
#include "gui/GuiSettings.h"
#include "gui/TfraDeviceR7.h"
#include "gui/TfraGrid.h"
#include "gui/TfraNoConn.h"
#include "gui/TfrmLogExported.h"
#include "gui/WindowReceiver.h"
#include "ui_TfrmPathwickMain.h"

namespace Halvo::Outdoor {

// The program's one window. It creates the managers, hands its controls to GUIManager,
// receives the calls that worker threads marshal to the window thread, keeps the
// stay-on-top setting and shows the state of Google Earth. Everything else is GUIManager's.
class TfrmPathwickMain : public QMainWindow {
 public:
  static constexpr unsigned kColour = 14934495;  // Windows colour value

  explicit TfrmPathwickMain(QWidget* parent = nullptr,
                            GuiSettings settings = GuiSettings::ForRunningProgram());
  ~TfrmPathwickMain() override;

  const Ui::TfrmPathwickMain& Form() const { return ui_; }
  TfraNoConn* NoConnFrame() const { return fraNoConn_; }
  TfraGrid* GridFrame() const { return fraGrid_; }
  TfraDeviceR7* DeviceFrame() const { return fraDevice_; }
  TfrmLogExported* LogExportedDialog() const { return frmLogExported_; }
  QLabel* PortHintLabel() const { return lblPortHint_; }

  // Shows what Google Earth allows; runs each time the application is activated.
  void FormActivate();
  // A later start of the program asked for this window.
  void BringToFront();

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  static WindowReceiver& ReceiverBeforeManagers();
  static Ui::TfrmPathwickMain BuildForm(QMainWindow* window);
  void SetUpWindow();
  void CreateFrames();
  void HandControlsToGUIManager();
  void RegisterReceiver();
  void ApplyWindowStyle(bool onTop);
  void ConnectHandlers();

  void FormCreate();
  void btnConnectClick();
  void btnSendClick();
  void btnDownloadGoogleClick();
  void chbOnTopClick(bool checked);
  void FormClose();

  // Created before the managers, so that it outlives their worker threads.
  WindowReceiver& receiver_;
  Ui::TfrmPathwickMain ui_;
  AppConfigurer configurer_;
  // A unit plugged in after "Device not found." is searched for without the Connect button.
  // Made once the window receives posted calls: its watcher posts from its own thread.
  std::optional<PortWatch> portWatch_;
  TfraNoConn* fraNoConn_ = nullptr;
  TfraGrid* fraGrid_ = nullptr;
  TfraDeviceR7* fraDevice_ = nullptr;
  QLabel* lblPortHint_ = nullptr;
  TfrmLogExported* frmLogExported_ = nullptr;
  GuiSettings settings_;
  bool shownOnce_ = false;
};

}  // namespace Halvo::Outdoor
