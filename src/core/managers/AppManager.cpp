#include "core/managers/AppManager.h"

#include "core/managers/LogManager.h"

namespace Halvo::Outdoor {

AppManager::AppManager()
    : TValueEventObserverProxy<AppManager, ev_DeviceLostEvent>(this, &AppManager::OnDeviceLost) {}

void AppManager::Connect() {
  currentLog_ = nullptr;
  LogManager::Instance().clear();
  Raise<ev_LookForDevices>(true);
}

void AppManager::SendCurrentLog() {
  if (currentLog_ != nullptr) {
    Raise<ev_SendToGoogle>(currentLog_);
  }
}

void AppManager::OnDeviceLost(const ev_DeviceLostEvent& event) {
  currentLog_ = nullptr;
  if (event->attempts == event->maximum || busy_ || LogManager::Instance().AllDownloaded()) {
    return;  // gave up (the user must press Connect), or nothing left to fetch
  }
  LogManager::Instance().clear();
  Raise<ev_LookForDevices>(false);
}

}  // namespace Halvo::Outdoor
