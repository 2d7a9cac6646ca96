// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTreeWidget>
#include <functional>
#include <string>
#include <vector>

#include "core/events/Events.h"
#include "core/managers/GEStatus.h"
#include "gui/LogGridRules.h"
#include "gui/UserMessageQueue.h"
#include "toolkit/Events.h"
#include "toolkit/Singleton.h"

namespace Halvo::Outdoor {

class OutdoorLog;

// Turns the application's events into what the user sees: which source frame is shown, the
// status line with its queue of timed messages, the progress bar, the Connect and Export
// buttons, the log grid (its rows, order, drawing and hints) and the preview of the focused
// log. While no unit is connected the grid lists the stored logs of one unit, with a choice of
// the unit when several have logs stored. It owns no window: the main window hands it its controls,
// and a control that goes away is simply no longer touched. Window thread only.
class GUIManager : public SwToolkit::TSingleton<GUIManager>,
                   public SwToolkit::TValueEventObserverProxy<GUIManager, ev_GetDeviceContent> {
 public:
  using MessTime = UserMessageQueue::MessTime;
  using EarthStatusSource = std::function<GEStatus()>;
  using PermissionHintSource = std::function<std::string()>;

  static constexpr unsigned kSearchingGridColour = 0xE8E7E6;  // Windows colour value
  static constexpr unsigned kDeviceGridColour = 0xFFFFFF;

  GUIManager();
  ~GUIManager();

  // --- controls of the main window ---------------------------------------------------------
  void SetDeviceFrame(QWidget* frame) { deviceFrame_ = frame; }
  void SetNoConnFrame(QWidget* frame) { noConnFrame_ = frame; }
  void SetMessageLabel(QLabel* label) { messageLabel_ = label; }
  void SetConnectButton(QAbstractButton* button) { connectButton_ = button; }
  void SetExportButton(QAbstractButton* button) { exportButton_ = button; }
  void SetMessagePanel(QWidget* panel) { messagePanel_ = panel; }
  void SetProgressBar(QProgressBar* bar) { progressBar_ = bar; }
  void SetDeviceNameLabel(QLabel* label) { deviceNameLabel_ = label; }
  void SetPreview(QLabel* image, QLabel* background);
  // Also wires the grid: focus changes, double-clicks, mouse moves and the drawing of the
  // "colDate" and "colDuration" cells come to this manager.
  void SetGrid(QTreeWidget* grid);
  void SetGridStatusLabel(QLabel* label) { gridStatusLabel_ = label; }
  // The choice of the unit whose stored logs are listed while none is connected.
  void SetUnitChoice(QComboBox* choice);
  // Where the status line tells why a plugged-in unit may not be found.
  void SetPortHintLabel(QLabel* label) { portHintLabel_ = label; }

  // Where Google Earth's state and the serial-port permission hint come from (this
  // computer's, unless set otherwise).
  void SetEarthStatusSource(EarthStatusSource source) { earthStatus_ = std::move(source); }
  void SetPermissionHintSource(PermissionHintSource source) { permissionHint_ = std::move(source); }
  GEStatus EarthStatus() const { return earthStatus_(); }

  // The connected-device frame, with the device's name.
  void ShowDevice(const std::string& name);
  // The preview image of the log, when its file exists.
  void ShowPreview(OutdoorLog* log);
  // The window is going away: no more messages.
  void StopMessages() { messages_.Stop(); }

  // Shown on the status line for good once the device library proved unusable.
  static constexpr const char* kLibraryUnusableText = "The device library is missing or broken.";

  const UserMessageQueue& Messages() const { return messages_; }

  // --- observers ----------------------------------------------------------------------------
  // No action, as ev_DownloadingFinished below: kept as the fixed list of what GUIManager hears.
  void OnGetDeviceContent(const ev_GetDeviceContent::EventType& event);
  void OnDeviceFound(const ev_DeviceFound::EventType& event);
  void OnDownloadingProgress(const ev_DownloadingProgressEvent& event);
  void OnDownloadingFinished(const ev_DownloadingFinishedEvent& event);
  void OnDeviceLost(const ev_DeviceLostEvent& event);
  void OnUserMessage(const ev_UserMessageEvent& event);
  void OnDeviceReady(const ev_DeviceReadyEvent& event);
  void OnLookForDevices(const ev_LookForDevices::EventType& event);
  void OnPopulateGrid(const ev_PopulateGrid::EventType& event);
  void OnRemoveFromGrid(const ev_RemoveFromGrid::EventType& event);
  void OnClearUserMessages(const ev_ClearUserMessages& event);
  void OnUserAlert(const ev_UserAlertEvent& event);
  void OnDeviceLibraryUnusable(const ev_DeviceLibraryUnusableEvent& event);
  void OnSendToGoogle(const ev_SendToGoogle::EventType& event);
  void OnStoredLogsShown(const ev_StoredLogsShownEvent& event);

 private:
  // Grid handlers.
  void OnFocusedNodeChanged(QTreeWidgetItem* item);
  void OnDblClick(QTreeWidgetItem* item);
  void OnGridMouseMove(QWidget* source, const QPoint& position);
  CellLook DrawCell(OutdoorLog* log, std::string_view column);
  LogFacts RowFacts(OutdoorLog& log) const;

  QTreeWidgetItem* RowOf(const OutdoorLog* log) const;
  GridSpot SpotAt(QWidget* source, const QPoint& position, LogFacts& facts) const;
  void ShowHint(QWidget* source, const GridHint& hint);
  void FocusTopRow();
  void ScrollTopIntoView();
  void SetGridLook(unsigned windowsColour, int statusTextId);
  void SetGridColour(unsigned windowsColour);
  void ShowMessage(const std::string& text);
  void SetGridStatus(const std::string& text);
  void ShowNoUnitStatus(const std::string& text);
  void ShowUnitChoice(const std::vector<std::string>& units, const std::string& shown);
  void ShowSourceFrame(bool device);
  void SyncMessagePanel();
  void ShowPortHint(const std::string& text);
  void ShowLibraryProblem();
  bool ExportAllowed() const;
  bool ExportOffered() const;

  SwToolkit::TValueEventObserverProxy<GUIManager, ev_DownloadingProgressEvent> progressObserver_;
  SwToolkit::TValueEventObserverProxy<GUIManager, ev_DownloadingFinishedEvent> finishedObserver_;
  SwToolkit::TValueEventObserverProxy<GUIManager, ev_DeviceLostEvent> lostObserver_;
  SwToolkit::TValueEventObserverProxy<GUIManager, ev_UserMessageEvent> messageObserver_;
  SwToolkit::TValueEventObserverProxy<GUIManager, ev_DeviceReadyEvent> readyObserver_;
  SwToolkit::TValueEventObserverProxy<GUIManager, ev_LookForDevices> lookObserver_;
  SwToolkit::TValueEventObserverProxy<GUIManager, ev_PopulateGrid> populateObserver_;
  SwToolkit::TValueEventObserverProxy<GUIManager, ev_RemoveFromGrid> removeObserver_;
  SwToolkit::TValueEventObserverProxy<GUIManager, ev_ClearUserMessages> clearObserver_;
  SwToolkit::TValueEventObserverProxy<GUIManager, ev_DeviceFound> foundObserver_;
  SwToolkit::TValueEventObserverProxy<GUIManager, ev_UserAlertEvent> alertObserver_;
  SwToolkit::TValueEventObserverProxy<GUIManager, ev_DeviceLibraryUnusableEvent> libraryObserver_;
  SwToolkit::TValueEventObserverProxy<GUIManager, ev_SendToGoogle> sendObserver_;
  SwToolkit::TValueEventObserverProxy<GUIManager, ev_StoredLogsShownEvent> storedObserver_;

  QPointer<QWidget> deviceFrame_;
  QPointer<QWidget> noConnFrame_;
  QPointer<QLabel> messageLabel_;
  QPointer<QAbstractButton> connectButton_;
  QPointer<QAbstractButton> exportButton_;
  QPointer<QWidget> messagePanel_;
  QPointer<QProgressBar> progressBar_;
  QPointer<QLabel> deviceNameLabel_;
  QPointer<QLabel> previewImage_;
  QPointer<QLabel> previewBackground_;
  QPointer<QTreeWidget> grid_;
  QPointer<QLabel> gridStatusLabel_;
  QPointer<QLabel> portHintLabel_;
  QPointer<QComboBox> unitChoice_;

  UserMessageQueue messages_;
  EarthStatusSource earthStatus_;
  PermissionHintSource permissionHint_;
  QString shownHint_;
  // Why no search can succeed; empty while the device library is usable.
  std::string libraryProblem_;
  // The grid lists a unit's stored logs, not the connected unit's content.
  bool storedView_ = false;
  // What the grid's status says of those logs, and why no unit is connected.
  std::string storedStatus_;
  std::string noUnitStatus_;
};

}  // namespace Halvo::Outdoor
