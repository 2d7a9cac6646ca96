#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "storage/CFile.h"

namespace Halvo::Storage {

// Where one save of a container goes: the bytes in order, then Commit. A target destroyed
// without a successful Commit leaves no trace of the save.
class ISaveTarget {
 public:
  virtual ~ISaveTarget() = default;
  virtual bool Write(const void* data, std::size_t size) = 0;
  virtual bool Commit() = 0;
};

// Replaces a file in one step: the bytes go to a new file beside it, which is flushed to the
// disk and then renamed over the old one. Until Commit succeeds the old file stays as it was,
// so a full disk, a crash or a kill during a save never costs what was stored before. The new
// file takes the old one's permission bits. While it is written, the new file is locked, so
// that a file left by a save that was killed can be told from one still being written.
class ReplacingFile : public ISaveTarget {
 public:
  explicit ReplacingFile(std::string path);
  ~ReplacingFile() override;

  // Removes from the folder the new files of container saves (".dat") that were killed
  // midway; one that another process is still writing stays. Returns how many went.
  static int RemoveLeftovers(const std::filesystem::path& folder);
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  bool Write(const void* data, std::size_t size) override;
  bool Commit() override;

  // The file being written until Commit; empty when it could not be created.
  const std::string& TemporaryPath() const { return temporaryPath_; }

 protected:
  // Makes the rename durable; once the rename is done, a failure here costs nothing that
  // was stored, so it is traced but does not fail the save.
  virtual bool SyncFolder();

 private:
  bool CreateTemporary();
  void KeepPermissionsOfTarget();
  void Discard();

  std::string path_;
  std::string temporaryPath_;
  SwToolkit::CFile file_;
  bool failed_ = false;
};

}  // namespace Halvo::Storage
