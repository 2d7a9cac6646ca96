// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>

#include "core/managers/GoogleManager.h"

namespace Halvo::Cli {

// What the Google Earth export works with from the command line: this computer's Google Earth
// and desktop, the program's settings file and the regional short date and time. The files
// are opened (in Google Earth, or with the desktop's viewer for KML files) only when asked.
Outdoor::GoogleManager::Setup ExportSetup(bool open, const std::filesystem::path& settingsFile);

}  // namespace Halvo::Cli
