#include "storage/SaveTarget.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "toolkit/Diagnostics.h"

namespace Halvo::Storage {
namespace {

// The temporary name keeps the container's folder (rename works only within one file
// system) and does not end in ".dat", so that a folder scan never takes it for a log.
std::string TemporaryName(const std::string& path, std::mt19937& random) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  std::string suffix(8, 'x');
  for (char& letter : suffix) {
    letter = kLetters[pick(random)];
  }
  return path + ".tmp" + suffix;
}

// Makes the rename itself durable.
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

bool ReplacingFile::CreateTemporary() {
  std::mt19937 random{std::random_device{}()};
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string name = TemporaryName(path_, random);
    if (file_.create(name)) {
      temporaryPath_ = name;
      return true;
    }
    if (errno != EEXIST) {
      break;
    }
  }
  return Failed("create beside", path_);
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
  if (!file_.close()) {
    return Failed("close", temporaryPath_);
  }
  if (std::rename(temporaryPath_.c_str(), path_.c_str()) != 0) {
    return Failed("rename", temporaryPath_);
  }
  temporaryPath_.clear();
  if (!SyncFolderOf(path_)) {
    return Failed("sync folder of", path_);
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
