#include "platform/ProgramPaths.h"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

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

fs::path EnsureFolder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    DebugTrace() << "Folder creation failed: " << folder.string() << "\n";
  }
  return folder;
}

}  // namespace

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
  return executable_.stem().string();
}

bool ProgramPaths::BesideExecutable() const {
  return ::access(executable_.parent_path().c_str(), W_OK) == 0;
}

fs::path ProgramPaths::ProgramFolder() const {
  if (BesideExecutable()) {
    return executable_.parent_path();
  }
  return EnsureFolder(XdgFolder("XDG_DATA_HOME", ".local/share") / Name());
}

fs::path ProgramPaths::SettingsFile() const {
  if (BesideExecutable()) {
    fs::path file = executable_;
    return file.replace_extension(".ini");
  }
  return EnsureFolder(XdgFolder("XDG_CONFIG_HOME", ".config") / Name()) / (Name() + ".ini");
}

}  // namespace Halvo::Platform
