#include "platform/earth/LinuxEarthHost.h"

#include <cstring>
#include <utility>

#include "platform/earth/Launch.h"
#include "toolkit/Diagnostics.h"

namespace Halvo::Platform {

LinuxEarthHost::LinuxEarthHost(HostRoots roots)
    : roots_(std::move(roots)),
      conventions_{"googleearth", "/", "/", "/opt/google/earth/free/googleearth",
                   "/opt/google/earth/pro/googleearth"},
      registry_(roots_),
      versions_(roots_) {}

bool LinuxEarthHost::FileExists(const std::string& path) const {
  return roots_.IsRegularFile(path);
}

std::optional<std::string> LinuxEarthHost::VersionText(const std::string& path) const {
  const std::optional<VersionInfo> info = versions_.Read(path);
  if (!info) {
    return std::nullopt;
  }
  return Platform::VersionText(*info, false, true, true, true);
}

bool LinuxEarthHost::RunProgram(const std::string& path, const std::string& argument) {
  const std::filesystem::path program = roots_.OnDisk(path);
  const int error = program.empty() ? ENOENT : SpawnDetached(program, {argument});
  if (error != 0) {
    DebugTrace() << "Could not start " << path << ": " << std::string(std::strerror(error));
  }
  return error == 0;
}

}  // namespace Halvo::Platform
