#include "gui/AppConfigurer.h"

#include <memory>

#include "core/managers/AppManager.h"
#include "core/managers/DeviceManager.h"
#include "core/managers/LogManager.h"
#include "export/GoogleManager.h"
#include "gui/DesktopHandler.h"
#include "gui/GUIManager.h"
#include "gui/RegionalTexts.h"

namespace Halvo::Outdoor {

AppConfigurer::AppConfigurer() {
  GUIManager::Instance();
  AppManager::Instance();
  LogManager::Instance();
  GoogleManager& google = GoogleManager::Instance();
  google.SetDefaultHandler(std::make_unique<DesktopHandler>());
  google.SetDateTimeFormat(SystemDateTimeFormat());
  DeviceManager::Instance();
}

}  // namespace Halvo::Outdoor
