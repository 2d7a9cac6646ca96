// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/CFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Halvo {
namespace {

// stat follows symbolic links. The result is false when stat fails or when the target is a
// directory, device, FIFO or other non-regular file.
bool IsRegularFile(const std::string& name) {
  struct stat info {};
  return ::stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The modification time is folded into nanoseconds: 2 s and 5 ns give 2000000005.
Storage::FileIdentity IdentityOf(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
          static_cast<std::uint64_t>(info.st_size),
          static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

}  // namespace

// identity is left untouched when stat fails.
bool Storage::FileIdentity::Of(const std::string& path, FileIdentity& identity) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return false;
  }
  identity = IdentityOf(info);
  return true;
}

namespace SwToolkit {

bool CFile::open(const std::string& name, const char* mode) {
  // Closing first releases any earlier stream, even when the new open then fails.
  close();
  if (mode[0] == 'r' && !IsRegularFile(name)) {
    return false;
  }
  file_ = std::fopen(name.c_str(), mode);
  return file_ != nullptr;
}

bool CFile::create(const std::string& name) {
  close();
  // O_EXCL makes the call fail when the name already exists, a symbolic link included. O_CLOEXEC
  // keeps the descriptor from programs run by exec. The 0666 mode is reduced by the umask.
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    return false;
  }
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    ::close(fd);
    return false;
  }
  return true;
}

bool CFile::read(void* buffer, std::size_t size, std::size_t count) {
  if (file_ == nullptr) {
    return false;
  }
  // A count of 0 succeeds without calling fread. A short read, from end of file or an error, gives
  // false.
  return count == 0 || std::fread(buffer, size, count, file_) == count;
}

bool CFile::write(const void* buffer, std::size_t size, std::size_t count) {
  if (file_ == nullptr) {
    return false;
  }
  return count == 0 || std::fwrite(buffer, size, count, file_) == count;
}

bool CFile::seek(std::int64_t offset, int origin) {
  return file_ != nullptr && ::fseeko(file_, static_cast<off_t>(offset), origin) == 0;
}

bool CFile::puts(const char* text) {
  return file_ != nullptr && std::fputs(text, file_) >= 0;
}

bool CFile::flush() {
  return file_ != nullptr && std::fflush(file_) == 0;
}

bool CFile::sync() {
  // Flushing first moves the stdio buffer into the kernel before fsync. Because flush fails on a
  // closed file, fileno is never reached with a null stream.
  return flush() && ::fsync(::fileno(file_)) == 0;
}

bool CFile::size(std::uint64_t& bytes) const {
  struct stat info {};
  if (file_ == nullptr || ::fstat(::fileno(file_), &info) != 0 || info.st_size < 0) {
    return false;
  }
  bytes = static_cast<std::uint64_t>(info.st_size);
  return true;
}

bool CFile::identity(Storage::FileIdentity& identity) const {
  struct stat info {};
  if (file_ == nullptr || ::fstat(::fileno(file_), &info) != 0) {
    return false;
  }
  identity = IdentityOf(info);
  return true;
}

bool CFile::tryLock() {
  // LOCK_NB makes flock return at once instead of waiting for the holder.
  return file_ != nullptr && ::flock(::fileno(file_), LOCK_EX | LOCK_NB) == 0;
}

bool CFile::setMode(unsigned mode) {
  return file_ != nullptr && ::fchmod(::fileno(file_), static_cast<mode_t>(mode)) == 0;
}

bool CFile::close() {
  if (file_ == nullptr) {
    return false;
  }
  const bool closed = std::fclose(file_) == 0;
  // After fclose the stream is gone whether or not it succeeded, so the pointer is cleared in both
  // cases.
  file_ = nullptr;
  return closed;
}

}  // namespace SwToolkit
}  // namespace Halvo
