// SPDX-License-Identifier: LGPL-3.0-or-later
#include "platform/version/FileCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace Halvo::Platform {

bool FileStamp::operator==(const FileStamp& other) const {
  // A file replaced by rename gets a new inode and counts as changed even with the same size and
  // time; nanoseconds catch two writes within one second.
  return device == other.device && inode == other.inode && size == other.size &&
         modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

std::optional<FileStamp> FileStamp::Of(const std::filesystem::path& path) {
  struct stat info {};
  // stat follows links, so the stamp is the target's; an empty path, as OnDisk gives for a
  // relative one, counts as missing.
  if (path.empty() || ::stat(path.c_str(), &info) != 0) {
    return std::nullopt;
  }
  return FileStamp{info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

std::optional<std::string> ReadSmallFile(const std::filesystem::path& path, std::size_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return std::nullopt;
  }
  std::string text;
  char chunk[8192];
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n == 0) {
      break;
    }
    // A read cut short by a signal is simply tried again.
    if (n < 0 && errno == EINTR) {
      continue;
    }
    // Fails as soon as the total would pass the limit: with limit 8 a file of 8 bytes succeeds,
    // because the next read returns 0, while one of 9 fails.
    if (n < 0 || text.size() + static_cast<std::size_t>(n) > limit) {
      ok = false;
      break;
    }
    text.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return ok ? std::optional<std::string>(std::move(text)) : std::nullopt;
}

}  // namespace Halvo::Platform
