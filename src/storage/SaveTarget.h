#pragma once

#include <cstddef>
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
// so a full disk, a crash or a kill during a save never costs what was stored before.
class ReplacingFile : public ISaveTarget {
 public:
  explicit ReplacingFile(std::string path);
  ~ReplacingFile() override;
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  bool Write(const void* data, std::size_t size) override;
  bool Commit() override;

  // The file being written until Commit; empty when it could not be created.
  const std::string& TemporaryPath() const { return temporaryPath_; }

 private:
  bool CreateTemporary();
  void Discard();

  std::string path_;
  std::string temporaryPath_;
  SwToolkit::CFile file_;
  bool failed_ = false;
};

}  // namespace Halvo::Storage
