// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "cli/ProgressView.h"
#include "core/events/Events.h"
#include "toolkit/Events.h"

namespace Halvo::Cli {

// The terminal's view of one connection, as the user-interface manager is the window's: it
// follows the core's events, shows the steps and the progress, and knows when the command's
// goal is reached or out of reach. Create it before the managers, so that it hears every event
// first, as the user-interface manager does in the program.
class UnitWatch {
 public:
  enum class Goal {
    kList,      // the unit's log list, compared with the log library; no download
    kDownload,  // every log of the unit stored
  };
  enum class State {
    kSearching,
    kListed,
    kReady,
    kGaveUp,    // no unit found, or the unit lost and not found again
    kNoFolder,  // the unit's folder in the log library could not be made
  };

  UnitWatch(Goal goal, ProgressView& view);

  // Asked between the posted calls of the window thread, when every observer has heard the
  // event that the last call raised.
  State Current() const;
  bool Finished() const { return Current() != State::kSearching; }
  // Whether a unit answered at some point; its identification.
  bool Found() const { return found_; }
  int Model() const { return model_; }
  const std::string& Serial() const { return serial_; }
  // Logs stored by this run.
  int Stored() const { return stored_; }
  // Why the last search gave up: a unit that answered but could not be used ends a wait too.
  Outdoor::SearchFailure Failure() const { return failure_; }
  // What went wrong that the user must act on (a log that could not be saved), in order.
  const std::vector<std::string>& Failures() const { return failures_; }

 private:
  void OnMessage(const Outdoor::ev_UserMessageEvent& event);
  void OnProgress(const Outdoor::ev_DownloadingProgressEvent& event);
  void OnFound(const Outdoor::ev_DeviceFound::EventType& event);
  void OnContentAsked(const Outdoor::ev_GetDeviceContent::EventType& event);
  void OnContentRead(const Outdoor::ev_DeviceContentReadEvent& event);
  void OnDownload(const Outdoor::ev_DownloadLogEvent& event);
  void OnFinished(const Outdoor::ev_DownloadingFinishedEvent& event);
  void OnRemove(const Outdoor::ev_RemoveFromGrid::EventType& event);
  void OnReady(const Outdoor::ev_DeviceReadyEvent& event);
  void OnLost(const Outdoor::ev_DeviceLostEvent& event);
  void OnLook(const Outdoor::ev_LookForDevices::EventType& event);
  void OnAlert(const Outdoor::ev_UserAlertEvent& event);

  template <class Event>
  using Observer = SwToolkit::TValueEventObserverProxy<UnitWatch, Event>;

  Goal goal_;
  ProgressView& view_;
  State state_ = State::kSearching;
  bool found_ = false;
  int model_ = 0;
  std::string serial_;
  // A unit was found and the log manager has not asked for its logs: it could not open the
  // unit's folder, and nothing more will happen.
  bool folderPending_ = false;
  int stored_ = 0;
  Outdoor::SearchFailure failure_ = Outdoor::SearchFailure::kNoAnswer;
  std::vector<Outdoor::OutdoorLog*> requested_;  // downloads asked for and not yet stored
  std::vector<std::string> failures_;

  Observer<Outdoor::ev_UserMessageEvent> message_;
  Observer<Outdoor::ev_DownloadingProgressEvent> progress_;
  Observer<Outdoor::ev_DeviceFound> foundObserver_;
  Observer<Outdoor::ev_GetDeviceContent> contentAsked_;
  Observer<Outdoor::ev_DeviceContentReadEvent> content_;
  Observer<Outdoor::ev_DownloadLogEvent> download_;
  Observer<Outdoor::ev_DownloadingFinishedEvent> finished_;
  Observer<Outdoor::ev_RemoveFromGrid> remove_;
  Observer<Outdoor::ev_DeviceReadyEvent> ready_;
  Observer<Outdoor::ev_DeviceLostEvent> lost_;
  Observer<Outdoor::ev_LookForDevices> look_;
  Observer<Outdoor::ev_UserAlertEvent> alert_;
};

}  // namespace Halvo::Cli
