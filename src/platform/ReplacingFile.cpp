// SPDX-License-Identifier: LGPL-3.0-or-later
#include "platform/ReplacingFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace Halvo::Platform {
namespace {

constexpr std::string_view kTemporaryMark = ".tmp";
constexpr std::size_t kSuffixLength = 8;
constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
// Small writes are gathered, so that a save of many short records costs few system calls.
constexpr std::size_t kBufferSize = 64 * 1024;

// The temporary name keeps the target's folder (rename works only within one file system)
// and does not end in the target's extension, so that a folder scan never takes it for one.
std::string TemporaryName(const std::string& path, std::mt19937& random) {
  // The upper bound is sizeof minus 2 because sizeof counts the terminating NUL, so the indexes
  // run from 0 to 35 over the 36 letters.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  std::string suffix(kSuffixLength, 'x');
  for (char& letter : suffix) {
    letter = kLetters[pick(random)];
  }
  // E.g. "log.dat" gives "log.dat.tmpa1b2c3d4".
  return path + std::string(kTemporaryMark) + suffix;
}

// Whether the name is one that TemporaryName gives a file ending in `extension`.
bool IsTemporaryOf(const std::string& name, std::string_view extension) {
  const std::size_t markLength = extension.size() + kTemporaryMark.size();
  // At least one character must come before the extension. E.g. extension ".dat" and name
  // "x.dat.tmpabcd1234" (17 characters): 17 > 8 + 8, the suffix starts at 9, and the mark is
  // ".dat.tmp".
  if (name.size() <= markLength + kSuffixLength) {
    return false;
  }
  const std::size_t suffixAt = name.size() - kSuffixLength;
  const std::string_view mark(name.data() + suffixAt - markLength, markLength);
  return mark.substr(0, extension.size()) == extension &&
         mark.substr(extension.size()) == kTemporaryMark &&
         name.find_first_not_of(kLetters, suffixAt) == std::string::npos;
}

bool SyncFolderOf(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // A bare file name lies in the current folder.
  const std::filesystem::path folder = parent.empty() ? std::filesystem::path(".") : parent;
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) {
    return false;
  }
  // The fsync of the folder makes a rename inside it last across a crash.
  const bool synced = ::fsync(fd.get()) == 0;
  return fd.reset() == 0 && synced;
}

bool TryLock(int fd) {
  // LOCK_NB makes this return false at once when another descriptor holds the lock.
  return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

}  // namespace

bool WriteAll(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::size_t done = 0;
  // Loops over short writes and retries EINTR. A write of 0 bytes counts as failure, so the loop
  // cannot spin.
  while (done < size) {
    const ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

ReplacingFile::ReplacingFile(std::string path, std::optional<unsigned> newFileMode, Reporter report)
    : path_(std::move(path)), report_(report) {
  // The temporary file is made at once; on failure every Write and Commit returns false.
  failed_ = !CreateTemporary(newFileMode);
}

ReplacingFile::~ReplacingFile() {
  // After a successful Commit the temporary path is empty, so only an uncommitted temporary file
  // is removed here.
  Discard();
}

int ReplacingFile::RemoveLeftovers(const std::filesystem::path& folder,
                                   std::string_view extension) {
  int removed = 0;
  std::error_code ec;
  // An error ends the scan quietly, and the count removed so far is returned.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string path = it->path().string();
    if (!IsTemporaryOf(it->path().filename().string(), extension)) {
      continue;
    }
    // With O_NOFOLLOW a symbolic link with a matching name fails to open and is left in place.
    UniqueFd leftover(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    // Held while it is removed, so that no save can take the file up in between.
    if (leftover.valid() && TryLock(leftover.get()) && ::unlink(path.c_str()) == 0) {
      ++removed;
    }
  }
  return removed;
}

bool ReplacingFile::CreateTemporary(std::optional<unsigned> newFileMode) {
  std::mt19937 random{std::random_device{}()};
  // Only a name collision (EEXIST) is retried, up to 16 times; any other error stops at once.
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string name = TemporaryName(path_, random);
    // O_EXCL makes sure this is a new file, never an existing file or a link.
    file_.reset(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (file_.valid()) {
      temporaryPath_ = name;
      // Nobody else knows the new name yet: the lock is free.
      TryLock(file_.get());
      // A permission failure is reported, but the temporary file is still used.
      if (!SetMode(newFileMode)) {
        Fail("keep the permissions of", path_);
      }
      return true;
    }
    if (errno != EEXIST) {
      break;
    }
  }
  return Fail("create beside", path_);
}

bool ReplacingFile::SetMode(std::optional<unsigned> newFileMode) {
  struct stat target {};
  // An existing target passes on all its permission bits, setuid and sticky included. Otherwise
  // newFileMode applies, or, without one, the 0666 of the open less the umask.
  if (::stat(path_.c_str(), &target) == 0) {
    return ::fchmod(file_.get(), target.st_mode & 07777) == 0;
  }
  return !newFileMode || ::fchmod(file_.get(), static_cast<mode_t>(*newFileMode)) == 0;
}

bool ReplacingFile::SyncFolder() {
  return SyncFolderOf(path_);
}

bool ReplacingFile::Fail(const char* step, const std::string& path) {
  // errno is saved first because the reporter may change it, then restored for callers that read
  // it. Only the first error is kept in error_.
  const int error = errno;
  if (error_ == 0) {
    error_ = error;
  }
  if (report_ != nullptr) {
    report_(step, path, error);
  }
  errno = error;
  return false;
}

bool ReplacingFile::Flush() {
  // The buffer is emptied even when the write fails.
  const bool written = WriteAll(file_.get(), buffer_.data(), buffer_.size());
  buffer_.clear();
  return written;
}

bool ReplacingFile::Write(const void* data, std::size_t size) {
  if (failed_) {
    return false;
  }
  const auto* bytes = static_cast<const unsigned char*>(data);
  // A write that would overfill the buffer flushes it first. E.g. 8 KiB after 60 KiB flushes the
  // 60 KiB and buffers the 8 KiB, while 100 KiB into an empty buffer goes straight to the file.
  if (buffer_.size() + size > kBufferSize && !Flush()) {
    failed_ = true;
  } else if (size >= kBufferSize) {
    failed_ = !WriteAll(file_.get(), bytes, size);
  } else {
    buffer_.insert(buffer_.end(), bytes, bytes + size);
  }
  return failed_ ? Fail("write", temporaryPath_) : true;
}

bool ReplacingFile::Commit() {
  if (failed_) {
    return false;
  }
  // Any failure below leaves the object refusing further writes and commits.
  failed_ = true;  // until every step below has succeeded
  // The fsync comes before the rename, so the target name never points at bytes not yet on the
  // disk.
  if (!Flush() || ::fsync(file_.get()) != 0) {
    return Fail("flush", temporaryPath_);
  }
  // Renamed while still open, and so still locked: a clean-up of leftovers in another
  // process cannot take the file away between the close and the rename.
  if (std::rename(temporaryPath_.c_str(), path_.c_str()) != 0) {
    return Fail("rename", temporaryPath_);
  }
  // Cleared so that Discard, run by the destructor, does not unlink the file now at path_.
  temporaryPath_.clear();
  // The bytes are on the disk already (fsync): a close that fails now loses nothing.
  if (file_.reset() != 0) {
    Fail("close", path_);
  }
  if (!SyncFolder()) {
    // A failed folder sync is reported, but the commit still counts as done.
    Fail(kFolderSync, path_);
  }
  failed_ = false;
  return true;
}

void ReplacingFile::Discard() {
  file_.reset();
  if (!temporaryPath_.empty() && ::unlink(temporaryPath_.c_str()) != 0) {
    Fail("remove", temporaryPath_);
  }
  temporaryPath_.clear();
}

UniqueFd LockFolderOf(const std::filesystem::path& file) {
  const std::filesystem::path folder =
      file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) {
    return UniqueFd();
  }
  // Blocks until the exclusive lock is held, retrying EINTR. The lock lasts as long as the
  // returned descriptor is open; an invalid one means no lock.
  while (::flock(fd.get(), LOCK_EX) != 0) {
    if (errno != EINTR) {
      return UniqueFd();
    }
  }
  return fd;
}

std::string WriteFailureText(int error) {
  // ENOSPC and EDQUOT are both worded as a full disk.
  if (error == ENOSPC || error == EDQUOT) {
    return std::string("the disk is full (") + std::strerror(error) + ")";
  }
  return std::strerror(error);
}

bool ReplaceFileContent(const std::filesystem::path& path, std::string_view text,
                        std::optional<unsigned> newFileMode, std::string* error) {
  ReplacingFile file(path.string(), newFileMode);
  // On failure the destructor removes the temporary file, so the target stays as it was.
  if (file.Write(text.data(), text.size()) && file.Commit()) {
    return true;
  }
  // Falls back to errno when the object recorded no error of its own.
  if (error != nullptr) {
    *error = path.string() + ": " + WriteFailureText(file.Error() != 0 ? file.Error() : errno);
  }
  return false;
}

bool CopyFileReplacing(const std::filesystem::path& from, const std::filesystem::path& to,
                       std::string* error) {
  UniqueFd source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (!source.valid()) {
    if (error != nullptr) {
      *error = from.string() + ": " + std::strerror(errno);
    }
    return false;
  }
  ReplacingFile file(to.string());
  std::vector<unsigned char> chunk(kBufferSize);
  for (;;) {
    const ssize_t n = ::read(source.get(), chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      if (error != nullptr) {
        *error = from.string() + ": " + std::strerror(errno);
      }
      // The temporary file is discarded on return, so the target is untouched.
      return false;
    }
    if (n == 0) {
      break;
    }
    if (!file.Write(chunk.data(), static_cast<std::size_t>(n))) {
      // After a failed write, Commit returns false, and the reason comes from file.Error().
      break;
    }
  }
  // An empty source still commits, so the target becomes an empty file.
  if (file.Commit()) {
    return true;
  }
  if (error != nullptr) {
    *error = to.string() + ": " + WriteFailureText(file.Error() != 0 ? file.Error() : errno);
  }
  return false;
}

}  // namespace Halvo::Platform
