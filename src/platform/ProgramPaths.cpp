// SPDX-License-Identifier: LGPL-3.0-or-later
#include "platform/ProgramPaths.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/RegularFile.h"
#include "toolkit/Diagnostics.h"

namespace Halvo::Platform {
namespace fs = std::filesystem;

namespace {

fs::path XdgFolder(const char* variable, const char* fallbackBelowHome) {
  const char* value = std::getenv(variable);
  if (value != nullptr && value[0] == '/') {
    return value;
  }
  const char* home = std::getenv("HOME");
  return fs::path(home != nullptr ? home : "/tmp") / fallbackBelowHome;
}

// Programs that work on another program's files under that program's name: the command-line
// front end reads and writes the desktop program's settings, log library and call trace, and
// the device library it loads must find the same settings file.
constexpr std::pair<std::string_view, std::string_view> kCompanions[] = {
    {"trailmill-cli", "trailmill"},
};

// A constant, not a path object: the device library asks for its host's paths while its own
// static objects are being made.
constexpr std::string_view kSystemTree = "/usr/";

fs::path DataFolder(const std::string& name) {
  return XdgFolder("XDG_DATA_HOME", ".local/share") / name;
}

fs::path EnsureFolder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    DebugTrace() << "Folder creation failed: " << folder.string() << "\n";
  }
  return folder;
}

// The error log of every program that links this layer goes to its program folder. Only a
// failure to read /proc/self/exe leaves it without a place, and then its lines are dropped
// rather than left in the current folder.
std::string ErrorLogOfRunningProgram() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : ProgramPaths(exe).ErrorLogFile().string();
}

// Opened as the call trace is: whatever else lies under the name is left alone.
// Its folder is made only now: a program that logs nothing makes none.
int OpenErrorLog(const std::string& path) {
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);  // a failure shows in the open
  return OpenRegularFile(path, O_WRONLY | O_APPEND | O_CREAT).release();
}

}  // namespace

// Every program that links this layer names this (see CMakeLists.txt), so that the error log
// is placed and opened the same way in each, also in one that never asks for its paths.
extern "C" const bool halvo_error_log_placed;
const bool halvo_error_log_placed = (Diagnostics::SetErrorLogLocator(&ErrorLogOfRunningProgram),
                                     Diagnostics::SetErrorLogOpener(&OpenErrorLog), true);

ProgramPaths ProgramPaths::ForRunningProgram() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) {
    VERIFY(!"/proc/self/exe readable");
    exe = fs::current_path(ec) / "trailmill";
  }
  return ProgramPaths(exe);
}

ProgramPaths::ProgramPaths(const fs::path& executable) : executable_(executable) {}

std::string ProgramPaths::Name() const {
  const std::string stem = executable_.stem().string();
  for (const auto& [companion, program] : kCompanions) {
    if (stem == companion) {
      return std::string(program);
    }
  }
  return stem;
}

// A copy installed in the system's tree (a package in /usr) is never written to, not even by
// root, who may write everywhere: dpkg owns those folders.
bool ProgramPaths::BesideExecutable() const {
  const fs::path folder = executable_.parent_path();
  const std::string text = (folder.lexically_normal() / "").string();
  if (text.rfind(kSystemTree, 0) == 0) {
    return false;
  }
  return ::access(folder.c_str(), W_OK) == 0;
}

fs::path ProgramPaths::ProgramFolder() const {
  return BesideExecutable() ? executable_.parent_path() : EnsureFolder(ProgramFolderPath());
}

fs::path ProgramPaths::ProgramFolderPath() const {
  return BesideExecutable() ? executable_.parent_path() : DataFolder(Name());
}

fs::path ProgramPaths::DeviceLibrary() const {
  return executable_.parent_path() / "libr7.so.1";
}

fs::path ProgramPaths::ErrorLogFile() const {
  return ProgramFolderPath() / "ErrorLog.txt";
}

fs::path ProgramPaths::SettingsFile() const {
  if (BesideExecutable()) {
    return executable_.parent_path() / (Name() + ".ini");
  }
  return XdgFolder("XDG_CONFIG_HOME", ".config") / Name() / (Name() + ".ini");
}

}  // namespace Halvo::Platform
