// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "toolkit/NullType.h"

namespace Halvo::Storage {

// Which version of a file is on the disk: a save replaces the file by a new one, so another
// identity means that somebody wrote it since.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modifiedNs = 0;

  // The identity of the file at path; false when there is none (errno says why).
  static bool Of(const std::string& path, FileIdentity& identity);
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

}  // namespace Halvo::Storage

namespace Halvo::SwToolkit {

// A C stream that closes itself. Every operation reports success as bool, and every operation
// on a file that is not open fails.
class CFile : NoCopy {
 public:
  CFile() = default;
  CFile(const std::string& name, const char* mode) { open(name, mode); }
  ~CFile() { close(); }

  // A mode beginning with 'r' first tests that the name is an existing regular file and
  // leaves the file closed when it is not.
  bool open(const std::string& name, const char* mode);
  // Creates a file for writing that must not exist yet.
  bool create(const std::string& name);
  bool isOpen() const { return file_ != nullptr; }

  // Reads or writes exactly count elements of size bytes each.
  bool read(void* buffer, std::size_t size, std::size_t count);
  bool write(const void* buffer, std::size_t size, std::size_t count);
  bool seek(std::int64_t offset, int origin);
  bool puts(const char* text);
  bool flush();
  // Flushes and makes the data durable (fsync).
  bool sync();
  // Size of the open file in bytes.
  bool size(std::uint64_t& bytes) const;
  bool identity(Storage::FileIdentity& identity) const;
  // Takes the file's exclusive lock without waiting; false when another open file holds it.
  // The lock goes with the close, or with the process that held it.
  bool tryLock();
  // Sets the permission bits of the open file.
  bool setMode(unsigned mode);
  // Closes the stream; false when a buffered write could not be completed.
  bool close();

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace Halvo::SwToolkit
