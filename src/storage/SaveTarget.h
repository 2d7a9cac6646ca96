// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <utility>

#include "platform/ReplacingFile.h"

namespace Halvo::Storage {

// Where one save of a container goes: the bytes in order, then Commit. A target destroyed
// without a successful Commit leaves no trace of the save.
class ISaveTarget {
 public:
  virtual ~ISaveTarget() = default;
  virtual bool Write(const void* data, std::size_t size) = 0;
  virtual bool Commit() = 0;
};

// A container save through the platform's one-step replacement of a file; every failed step
// goes to the debug trace.
class ReplacingFile : public ISaveTarget, public Platform::ReplacingFile {
 public:
  explicit ReplacingFile(std::string path)
      : Platform::ReplacingFile(std::move(path), std::nullopt, &Trace) {}

  // Removes from the folder the new files of container saves (".dat") that were killed
  // midway; one that another process is still writing stays. Returns how many went.
  static int RemoveLeftovers(const std::filesystem::path& folder);

  bool Write(const void* data, std::size_t size) override {
    return Platform::ReplacingFile::Write(data, size);
  }
  bool Commit() override { return Platform::ReplacingFile::Commit(); }

 private:
  static void Trace(const char* step, const std::string& path, int error);
};

}  // namespace Halvo::Storage
