// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>

namespace Halvo::Cli {

// Where this program finds its device library and shares the program's files. The program
// folder and the settings file go by the program's name ("trailmill"), so that the command
// line, the program and the library that either loads use one settings file and one log
// library. Only paths: finding them makes no folder (the log library's is made when the core
// starts, the settings file's by its first write).
struct Installation {
  std::filesystem::path deviceLibrary;  // libr7.so.1 beside the executable
  std::filesystem::path logLibrary;     // the folder of the DEVICE<serial> folders
  std::filesystem::path settingsFile;
  std::filesystem::path errorLog;  // in the program folder, shared with the program

  static Installation OfRunningProgram();
};

}  // namespace Halvo::Cli
