// SPDX-License-Identifier: LGPL-3.0-or-later
#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/ReplacingFile.h"

namespace Halvo::Platform {
namespace fs = std::filesystem;

namespace {

const char* KindOf(mode_t type) {
  switch (type) {
    case S_IFIFO:
      return "a named pipe";
    case S_IFDIR:
      return "a folder";
    case S_IFCHR:
      return "a character device";
    case S_IFBLK:
      return "a block device";
    case S_IFSOCK:
      return "a socket";
    default:
      return "something else";
  }
}

bool Fail(FileFailure* failure, FileFailure what) {
  if (failure != nullptr) {
    *failure = what;
  }
  return false;
}

// False, with the reason, unless the status is that of a regular file.
bool Regular(const struct stat& info, FileFailure* failure) {
  return S_ISREG(info.st_mode) || Fail(failure, {0, static_cast<mode_t>(info.st_mode & S_IFMT)});
}

// Links followed one by one, also a last one that leads nowhere (a linked file not yet
// written), at most as many as the system follows.
std::optional<fs::path> FollowLinks(fs::path file, FileFailure* failure) {
  constexpr int kMaximumLinks = 40;
  for (int links = 0;; ++links) {
    std::error_code ec;
    if (!fs::is_symlink(file, ec)) {
      break;
    }
    if (links == kMaximumLinks) {
      Fail(failure, {ELOOP});
      return std::nullopt;
    }
    const fs::path target = fs::read_symlink(file, ec);
    if (ec) {
      Fail(failure, {ec.value()});
      return std::nullopt;
    }
    file = target.is_absolute() ? target : file.parent_path() / target;
  }
  std::error_code ec;
  fs::path resolved = fs::weakly_canonical(file, ec);
  if (ec) {
    Fail(failure, {ec.value()});
    return std::nullopt;
  }
  return resolved;
}

}  // namespace

std::string FileFailure::Text() const {
  if (type != 0) {
    return std::string("is ") + KindOf(type) + ", not a regular file";
  }
  if (tooLarge) {
    return "is too large";
  }
  return std::strerror(error);
}

UniqueFd OpenRegularFile(const fs::path& file, int flags, FileFailure* failure, mode_t mode) {
  // Looked at before the open: opening a named pipe may wait, opening a device may act.
  struct stat info {};
  if (::stat(file.c_str(), &info) == 0 && !Regular(info, failure)) {
    return UniqueFd();
  }
  UniqueFd fd(::open(file.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode));
  if (!fd.valid()) {
    Fail(failure, {errno});
    return fd;
  }
  if (::fstat(fd.get(), &info) != 0) {
    Fail(failure, {errno});
    return UniqueFd();
  }
  if (!Regular(info, failure)) {
    return UniqueFd();
  }
  // The flag only kept the open from waiting; reads of a regular file ignore it, but leave
  // nothing to chance.
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  return fd;
}

std::optional<std::string> ReadRegularFile(const fs::path& file, std::size_t maxBytes,
                                           FileFailure* failure) {
  const UniqueFd fd = OpenRegularFile(file, O_RDONLY, failure);
  if (!fd.valid()) {
    return std::nullopt;
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || static_cast<std::size_t>(info.st_size) > maxBytes) {
    Fail(failure, {0, 0, true});
    return std::nullopt;
  }
  // Read to the end, not to the size seen: a file that grows meanwhile is still held to the
  // bound.
  std::string text;
  text.reserve(static_cast<std::size_t>(info.st_size));
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      Fail(failure, {errno});
      return std::nullopt;
    }
    if (n == 0) {
      break;
    }
    if (static_cast<std::size_t>(n) > maxBytes - text.size()) {
      Fail(failure, {0, 0, true});
      return std::nullopt;
    }
    text.append(chunk, static_cast<std::size_t>(n));
  }
  return text;
}

bool AppendToRegularFile(const fs::path& file, std::string_view text, bool create) {
  UniqueFd fd = OpenRegularFile(file, O_WRONLY | O_APPEND | (create ? O_CREAT : 0));
  const bool written = fd.valid() && WriteAll(fd.get(), text);
  return fd.reset() == 0 && written;
}

std::optional<fs::path> ReplaceableTarget(const fs::path& file, FileFailure* failure) {
  std::optional<fs::path> target = FollowLinks(file, failure);
  struct stat info {};
  if (!target) {
    return std::nullopt;
  }
  if (::stat(target->c_str(), &info) != 0) {
    return errno == ENOENT ? target : (Fail(failure, {errno}), std::nullopt);
  }
  return Regular(info, failure) ? target : std::nullopt;
}

}  // namespace Halvo::Platform
