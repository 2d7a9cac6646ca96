// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/UniqueFd.h"

namespace Halvo::Platform {

// Writes every byte, again after a signal; false on any failure, errno says why.
bool WriteAll(int fd, const void* data, std::size_t size);
inline bool WriteAll(int fd, std::string_view text) {
  return WriteAll(fd, text.data(), text.size());
}

// Replaces a file in one step: the bytes go to a new file beside it, which is flushed to the
// disk and then renamed over the old one. Until Commit succeeds the old file stays as it was,
// so a full disk, a crash or a kill during a save never costs what was stored before. The new
// file takes the old one's permission bits. While it is written, the new file is locked, so
// that a file left by a save that was killed can be told from one still being written.
class ReplacingFile {
 public:
  // Told of every step that failed, with the file concerned and the system's reason.
  using Reporter = void (*)(const char* step, const std::string& path, int error);

  // A file that did not exist before gets `newFileMode`, or what the umask leaves of 0666.
  explicit ReplacingFile(std::string path, std::optional<unsigned> newFileMode = std::nullopt,
                         Reporter report = nullptr);
  virtual ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Removes from the folder the new files of saves of files ending in `extension` that were
  // killed midway; one that another process is still writing stays. Returns how many went.
  static int RemoveLeftovers(const std::filesystem::path& folder, std::string_view extension);

  bool Write(const void* data, std::size_t size);
  bool Commit();

  // The file being written until Commit; empty when it could not be created.
  const std::string& TemporaryPath() const { return temporaryPath_; }
  // The system's reason for the first step that failed (an errno value); 0 while none has.
  int Error() const { return error_; }

  // The step after the rename, given to the reporter.
  static constexpr const char* kFolderSync = "sync the folder of";

 protected:
  // Makes the rename durable; once the rename is done, a failure here costs nothing that
  // was stored, so it is reported but does not fail the save.
  virtual bool SyncFolder();

 private:
  bool CreateTemporary(std::optional<unsigned> newFileMode);
  bool SetMode(std::optional<unsigned> newFileMode);
  bool Flush();
  bool Fail(const char* step, const std::string& path);
  void Discard();

  std::string path_;
  Reporter report_;
  std::string temporaryPath_;
  UniqueFd file_;
  std::vector<unsigned char> buffer_;
  bool failed_ = false;
  int error_ = 0;
};

// Locks the folder that holds the file, waiting for the lock, for a read-modify-write of a
// file that ReplacingFile writes: the file itself is replaced by every write, so a lock on it
// would be on a stale inode for whoever waited for it. The lock goes with the descriptor; an
// invalid one means the folder could not be locked (errno says why).
UniqueFd LockFolderOf(const std::filesystem::path& file);

// The reason of a failed write for the user: a full disk (or quota) says so in words.
std::string WriteFailureText(int error);

// Replaces the file's content by `text` with a ReplacingFile; on failure the reason is in
// *error when error is given.
bool ReplaceFileContent(const std::filesystem::path& path, std::string_view text,
                        std::optional<unsigned> newFileMode = std::nullopt,
                        std::string* error = nullptr);

// Copies the file `from` over `to` with a ReplacingFile, so that `to` is either its old self or
// a whole copy; on failure the reason is in *error when error is given.
bool CopyFileReplacing(const std::filesystem::path& from, const std::filesystem::path& to,
                       std::string* error = nullptr);

}  // namespace Halvo::Platform
