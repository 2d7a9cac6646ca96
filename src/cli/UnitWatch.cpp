// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/UnitWatch.h"

#include <algorithm>
#include <filesystem>

#include "core/managers/DeviceManager.h"
#include "storage/OutdoorLog.h"

namespace Halvo::Cli {
using namespace Outdoor;

UnitWatch::UnitWatch(Goal goal, ProgressView& view)
    : goal_(goal),
      view_(view),
      message_(this, &UnitWatch::OnMessage),
      progress_(this, &UnitWatch::OnProgress),
      foundObserver_(this, &UnitWatch::OnFound),
      contentAsked_(this, &UnitWatch::OnContentAsked),
      content_(this, &UnitWatch::OnContentRead),
      download_(this, &UnitWatch::OnDownload),
      finished_(this, &UnitWatch::OnFinished),
      remove_(this, &UnitWatch::OnRemove),
      ready_(this, &UnitWatch::OnReady),
      lost_(this, &UnitWatch::OnLost),
      look_(this, &UnitWatch::OnLook),
      alert_(this, &UnitWatch::OnAlert) {}

UnitWatch::State UnitWatch::Current() const {
  return state_ == State::kSearching && folderPending_ ? State::kNoFolder : state_;
}

void UnitWatch::OnMessage(const ev_UserMessageEvent& event) {
  view_.Step(event->text);
}

void UnitWatch::OnProgress(const ev_DownloadingProgressEvent& event) {
  view_.Percent(event->percent);
}

void UnitWatch::OnFound(const ev_DeviceFound::EventType& event) {
  found_ = true;
  model_ = event->model;
  serial_ = event->serial;
  folderPending_ = true;
}

void UnitWatch::OnContentAsked(const ev_GetDeviceContent::EventType&) {
  folderPending_ = false;
}

// Heard before the log manager hears it: for a listing, the device work stops here, so that
// the downloads the log manager is about to ask for end at once.
void UnitWatch::OnContentRead(const ev_DeviceContentReadEvent&) {
  if (goal_ == Goal::kList && !Finished()) {
    DeviceManager::Instance().SetStopping();
    state_ = State::kListed;
  }
}

void UnitWatch::OnDownload(const ev_DownloadLogEvent& event) {
  if (goal_ == Goal::kDownload) {
    requested_.push_back(event->log);
  }
}

// The device manager has just stored one of the requested logs.
void UnitWatch::OnFinished(const ev_DownloadingFinishedEvent&) {
  const auto stored = std::stable_partition(
      requested_.begin(), requested_.end(),
      [](OutdoorLog* log) { return log->LogStatus().Get() == LogStatusValue::kHeaderOnly; });
  for (auto it = stored; it != requested_.end(); ++it) {
    OutdoorLog& log = **it;
    ++stored_;
    view_.Line("Stored " + std::filesystem::path(log.LogFileName().Text()).filename().string() +
               ": " + log.LogName().Text() + ", " + std::to_string(log.Samples().Get().size()) +
               " points");
  }
  requested_.erase(stored, requested_.end());
}

void UnitWatch::OnRemove(const ev_RemoveFromGrid::EventType& event) {
  std::erase(requested_, event->log);
}

void UnitWatch::OnReady(const ev_DeviceReadyEvent&) {
  if (!Finished()) {
    state_ = goal_ == Goal::kList ? State::kListed : State::kReady;
  }
}

// Fewer attempts than the maximum: the application manager searches again by itself.
void UnitWatch::OnLost(const ev_DeviceLostEvent& event) {
  if (!Finished() && event->attempts >= event->maximum) {
    state_ = State::kGaveUp;
    failure_ = event->failure;
  }
}

// A search after giving up (a waiting command's next try) may reach the unit yet.
void UnitWatch::OnLook(const ev_LookForDevices::EventType&) {
  if (state_ == State::kGaveUp) {
    state_ = State::kSearching;
  }
}

void UnitWatch::OnAlert(const Outdoor::ev_UserAlertEvent& event) {
  failures_.push_back(event->text);
}

}  // namespace Halvo::Cli
