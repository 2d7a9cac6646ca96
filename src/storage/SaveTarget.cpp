#include "storage/SaveTarget.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string_view>

#include "toolkit/Diagnostics.h"

namespace Halvo::Storage {
namespace {

constexpr std::string_view kTemporaryMark = ".tmp";
constexpr std::size_t kSuffixLength = 8;
constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";

// The temporary name keeps the container's folder (rename works only within one file
// system) and does not end in ".dat", so that a folder scan never takes it for a log.
std::string TemporaryName(const std::string& path, std::mt19937& random) {
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  std::string suffix(kSuffixLength, 'x');
  for (char& letter : suffix) {
    letter = kLetters[pick(random)];
  }
  return path + std::string(kTemporaryMark) + suffix;
}

// Whether the name is one that TemporaryName gives a container (".dat") file.
bool IsContainerTemporary(const std::string& name) {
  constexpr std::string_view kContainer = ".dat";
  const std::size_t markLength = kContainer.size() + kTemporaryMark.size();
  if (name.size() <= markLength + kSuffixLength) {
    return false;
  }
  const std::size_t suffixAt = name.size() - kSuffixLength;
  const std::string_view mark(name.data() + suffixAt - markLength, markLength);
  return mark.substr(0, kContainer.size()) == kContainer &&
         mark.substr(kContainer.size()) == kTemporaryMark &&
         name.find_first_not_of(kLetters, suffixAt) == std::string::npos;
}

bool SyncFolderOf(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  const std::filesystem::path folder = parent.empty() ? std::filesystem::path(".") : parent;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  const bool synced = ::fsync(fd) == 0;
  return ::close(fd) == 0 && synced;
}

// One trace line per failed step, with the system's reason.
bool Failed(const char* step, const std::string& path) {
  DebugTrace() << "Save failed: " << step << " " << path << ": " << std::strerror(errno) << "\n";
  return false;
}

}  // namespace

ReplacingFile::ReplacingFile(std::string path) : path_(std::move(path)) {
  failed_ = !CreateTemporary();
}

ReplacingFile::~ReplacingFile() {
  Discard();
}

int ReplacingFile::RemoveLeftovers(const std::filesystem::path& folder) {
  int removed = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string path = it->path().string();
    if (!IsContainerTemporary(it->path().filename().string())) {
      continue;
    }
    SwToolkit::CFile leftover;
    // Held while it is removed, so that no save can take the file up in between.
    if (leftover.open(path, "rb") && leftover.tryLock()) {
      if (std::remove(path.c_str()) == 0) {
        ++removed;
      } else {
        Failed("remove leftover", path);
      }
    }
  }
  return removed;
}

bool ReplacingFile::CreateTemporary() {
  std::mt19937 random{std::random_device{}()};
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string name = TemporaryName(path_, random);
    if (file_.create(name)) {
      temporaryPath_ = name;
      // Nobody else knows the new name yet: the lock is free.
      file_.tryLock();
      KeepPermissionsOfTarget();
      return true;
    }
    if (errno != EEXIST) {
      break;
    }
  }
  return Failed("create beside", path_);
}

void ReplacingFile::KeepPermissionsOfTarget() {
  struct stat target {};
  if (::stat(path_.c_str(), &target) == 0 && !file_.setMode(target.st_mode & 07777)) {
    Failed("keep the permissions of", path_);
  }
}

bool ReplacingFile::SyncFolder() {
  return SyncFolderOf(path_);
}

bool ReplacingFile::Write(const void* data, std::size_t size) {
  if (!failed_ && !file_.write(data, 1, size)) {
    Failed("write", temporaryPath_);
    failed_ = true;
  }
  return !failed_;
}

bool ReplacingFile::Commit() {
  if (failed_) {
    return false;
  }
  failed_ = true;  // until every step below has succeeded
  if (!file_.sync()) {
    return Failed("flush", temporaryPath_);
  }
  // Renamed while still open, and so still locked: a clean-up of leftovers in another
  // process cannot take the file away between the close and the rename.
  if (std::rename(temporaryPath_.c_str(), path_.c_str()) != 0) {
    return Failed("rename", temporaryPath_);
  }
  temporaryPath_.clear();
  // The bytes are on the disk already (sync): a close that fails now loses nothing.
  if (!file_.close()) {
    Failed("close", path_);
  }
  if (!SyncFolder()) {
    DebugTrace() << "Saved, but the folder could not be synced: " << path_ << ": "
                 << std::strerror(errno) << "\n";
  }
  failed_ = false;
  return true;
}

void ReplacingFile::Discard() {
  file_.close();
  if (!temporaryPath_.empty() && std::remove(temporaryPath_.c_str()) != 0) {
    Failed("remove", temporaryPath_);
  }
  temporaryPath_.clear();
}

}  // namespace Halvo::Storage
