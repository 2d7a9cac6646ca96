// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <filesystem>

namespace Halvo::Platform {

// Where the running program keeps its things. Beside the executable when the user may
// write there (a build tree, a portable copy) and it is not installed under /usr; otherwise the XDG
// folders named after the executable: data in $XDG_DATA_HOME/<name>/, settings in
// $XDG_CONFIG_HOME/<name>/<name>.ini. The device library asks the same questions about its host
// program, so both use one file. The command-line front end goes by the desktop program's name, so
// that it, the program and the library each host use one settings file and one log library.
class ProgramPaths {
 public:
  // Paths of the running executable (/proc/self/exe).
  static ProgramPaths ForRunningProgram();
  // Paths for an executable at the given location (tests, other hosts).
  explicit ProgramPaths(const std::filesystem::path& executable);

  const std::filesystem::path& Executable() const { return executable_; }
  // The program folder: log folders and "r7debug.log" live here. Created on first use
  // when it is the XDG data folder.
  std::filesystem::path ProgramFolder() const;
  // The same folder, not made: for saying where it is.
  std::filesystem::path ProgramFolderPath() const;
  // "ErrorLog.txt" in the program folder: the program, the device library in its process and
  // the command-line front end each name the same file; its folder is made when the first line
  // is logged. Writes no trace line of its own, since it is asked while the error log is being
  // opened.
  std::filesystem::path ErrorLogFile() const;
  // The device library beside the executable, by its SONAME ("libr7.so.1"): an installed copy
  // ships the "libr7.so" link only for building host programs.
  std::filesystem::path DeviceLibrary() const;
  // The settings file ("trailmill" -> "trailmill.ini"). Its folder is made by the first write.
  std::filesystem::path SettingsFile() const;
  // The executable's file name without its extension; for a companion program
  // ("trailmill-cli") the name of the program whose files it shares ("trailmill").
  std::string Name() const;
  bool BesideExecutable() const;

 private:
  std::filesystem::path executable_;
};

}  // namespace Halvo::Platform
