// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/managers/CoreStart.h"

#include "core/managers/AppManager.h"
#include "core/managers/DeviceManager.h"
#include "core/managers/GoogleManager.h"
#include "core/managers/LogManager.h"
#include "toolkit/FunctorMgr.h"

namespace Halvo::Outdoor {

void StartManagers(const CoreStart& start) {
  if (start.window != nullptr) {
    // The receiver is set before any manager exists, so calls posted by the device worker always
    // have a place to go.
    SwToolkit::FunctorMgr::Instance().SetReceiver(start.window, SwToolkit::FunctorMgr::kMessage);
  }
  if (start.windowManager) {
    start.windowManager();
  }
  // The first Instance() call creates the manager. Observers hear an event in creation order, so
  // these calls must stay in this sequence.
  AppManager::Instance();
  LogManager& logs = LogManager::Instance();
  if (!start.logRoot.empty()) {
    logs.SetRootFolder(start.logRoot);
  }
  if (start.earth) {
    start.earth(GoogleManager::Instance());
  }
  // DeviceManager comes last, after GoogleManager has been set up.
  DeviceManager::Instance();
}

}  // namespace Halvo::Outdoor
