// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/managers/AppManager.h"

#include "core/managers/LogManager.h"

namespace Halvo::Outdoor {

// Deriving from the proxy class makes AppManager observe ev_DeviceLost. The removeObserver_ member
// does the same for ev_RemoveFromGrid.
AppManager::AppManager()
    : TValueEventObserverProxy<AppManager, ev_DeviceLostEvent>(this, &AppManager::OnDeviceLost),
      removeObserver_(this, &AppManager::OnRemoveFromGrid) {}

void AppManager::Connect() {
  // The previous unit's logs are dropped before the new search starts.
  LogManager::Instance().clear();
  Raise<ev_LookForDevices>(true);
}

void AppManager::SendCurrentLog() {
  if (currentLog_ != nullptr) {
    Raise<ev_SendToGoogle>(currentLog_);
  }
}

void AppManager::OnDeviceLost(const ev_DeviceLostEvent& event) {
  // The search is retried only below the maximum number of attempts. It is skipped while busy_ is
  // set, and skipped when every log is already downloaded.
  if (event->attempts == event->maximum || busy_ || LogManager::Instance().AllDownloaded()) {
    return;  // gave up (the user must press Connect), or nothing left to fetch
  }
  LogManager::Instance().clear();
  // The argument false makes this a retry, so the search progress is kept.
  Raise<ev_LookForDevices>(false);
}

void AppManager::OnRemoveFromGrid(const ev_RemoveFromGrid::EventType& event) {
  // Clearing the choice keeps SendCurrentLog from passing a destroyed log to ev_SendToGoogle.
  if (event->log == currentLog_) {
    currentLog_ = nullptr;
  }
}

}  // namespace Halvo::Outdoor
