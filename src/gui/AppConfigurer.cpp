#include "gui/AppConfigurer.h"

#include <memory>

#include "core/managers/CoreStart.h"
#include "core/managers/GoogleManager.h"
#include "gui/DesktopHandler.h"
#include "gui/GUIManager.h"
#include "gui/RegionalTexts.h"

namespace Halvo::Outdoor {

AppConfigurer::AppConfigurer() {
  CoreStart start;
  start.windowManager = [] { GUIManager::Instance(); };
  start.earth = [](GoogleManager& google) {
    google.SetDefaultHandler(std::make_unique<DesktopHandler>());
    google.SetDateTimeFormat(SystemDateTimeFormat());
  };
  StartManagers(start);
}

}  // namespace Halvo::Outdoor
