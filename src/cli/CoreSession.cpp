#include "cli/CoreSession.h"

#include "cli/MessageLoop.h"
#include "core/managers/AppManager.h"
#include "core/managers/CoreStart.h"
#include "core/managers/DeviceManager.h"

namespace Halvo::Cli {
using namespace Outdoor;

CoreSession::CoreSession(const std::filesystem::path& logLibrary) {
  // The loop first: it must outlive the device manager's worker.
  MessageLoop::Instance();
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
