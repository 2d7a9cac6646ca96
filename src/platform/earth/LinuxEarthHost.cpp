// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/earth/LinuxEarthHost.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/earth/Launch.h"
#include "toolkit/Diagnostics.h"

namespace Halvo::Platform {

// registry_ and versions_ take roots_, the member, because the parameter has already been moved
// from by then; this relies on roots_ being declared before them.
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
  // With the first flag off, the build number is dropped: a version of 5.1.3533.1731 reads
  // 5.1.3533.
  return Platform::VersionText(*info, false, true, true, true);
}

bool LinuxEarthHost::RunProgram(const std::string& path, const std::string& argument) {
  const std::filesystem::path program = roots_.OnDisk(path);
  // The ownership check runs only when OnDisk gives a path; an empty one skips it, and the start
  // fails with ENOENT below.
  if (!program.empty() && !StartableBy(program, ::getuid())) {
    DebugTrace() << "Not starting " << path
                 << ": it belongs to another user or anyone may change it\n";
    return false;
  }
  const int error = program.empty() ? ENOENT : SpawnDetached(program, {argument});
  if (error != 0) {
    DebugTrace() << "Could not start " << path << ": " << std::string(std::strerror(error)) << "\n";
  }
  return error == 0;
}

bool StartableBy(const std::filesystem::path& program, uid_t user) {
  struct stat info {};
  // stat follows symbolic links, so the owner and mode checked are those of the file the link
  // points to.
  if (::stat(program.c_str(), &info) != 0) {
    return true;  // starting it reports why it cannot be started
  }
  // A file owned by user 1000 with mode 0755 is startable by user 1000; mode 0757 sets S_IWOTH and
  // is refused, and so is any file of user 1001.
  return (info.st_uid == 0 || info.st_uid == user) && (info.st_mode & S_IWOTH) == 0;
}

}  // namespace Halvo::Platform
