// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CoreSession.h"

#include <system_error>

#include "cli/MessageLoop.h"
#include "core/managers/AppManager.h"
#include "core/managers/CoreStart.h"
#include "core/managers/DeviceManager.h"

namespace Halvo::Cli {
using namespace Outdoor;

CoreSession::CoreSession(const std::filesystem::path& logLibrary) {
  // The loop first: it must outlive the device manager's worker.
  MessageLoop::Instance();
  // Made here, where logs are about to be stored, rather than when the program starts: a
  // command that stores nothing makes nothing. A failure shows as the unit's folder that
  // cannot be made.
  std::error_code ec;
  std::filesystem::create_directories(logLibrary, ec);
  StartManagers({.logRoot = logLibrary});
}

bool CoreSession::Run(const std::function<bool()>& done, const std::function<bool()>& stop) {
  AppManager::Instance().Connect();
  MessageLoop::Instance().RunUntil([&] { return done() || stop(); });
  if (done()) {
    return true;
  }
  DeviceManager::Instance().SetStopping();
  return false;
}

}  // namespace Halvo::Cli
