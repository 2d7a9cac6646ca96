// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/AppConfigurer.h"

#include <memory>

#include "core/managers/CoreStart.h"
#include "core/managers/GoogleManager.h"
#include "core/managers/LogManager.h"
#include "gui/DesktopHandler.h"
#include "gui/GUIManager.h"
#include "gui/GuiSettings.h"
#include "gui/RegionalTexts.h"
#include "toolkit/Diagnostics.h"

namespace Halvo::Outdoor {

AppConfigurer::AppConfigurer() {
  // The windowManager hook only has to create the GUIManager instance; the earth hook fits
  // GoogleManager with the desktop opener and the system's date format.
  CoreStart start;
  start.windowManager = [] { GUIManager::Instance(); };
  start.earth = [](GoogleManager& google) {
    google.SetDefaultHandler(std::make_unique<DesktopHandler>());
    google.SetDateTimeFormat(SystemDateTimeFormat());
  };
  StartManagers(start);
  // The window lists the stored logs of the unit last connected while none is.
  GuiSettings settings = GuiSettings::ForRunningProgram();
  // Each callable holds its own copy of settings; the setter is mutable because SetLastUnit
  // changes that copy.
  LogManager::Instance().KeepStoredLogsInView(LogManager::LastUnitMemory{
      [settings] { return settings.LastUnit(); },
      [settings](const std::string& serial) mutable { VERIFY(settings.SetLastUnit(serial)); }});
}

}  // namespace Halvo::Outdoor
