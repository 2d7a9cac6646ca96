// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <cstdarg>
#include <filesystem>

// The library's call trace, "r7debug.log" in the host program's folder. A user who wants a
// trace creates the (empty) file; the library only ever appends to it, one line per step of
// an exported call, and never creates it. Anything but a regular file under that name (a
// FIFO, a folder) is not written: no call may wait on it.
class TCallTrace {
 public:
  static constexpr const char* kFileName = "r7debug.log";

  explicit TCallTrace(std::filesystem::path file) : m_file(std::move(file)) {}
  // The trace beside the running host program.
  static TCallTrace ForHostProgram();

  const std::filesystem::path& File() const { return m_file; }

  // Appends a line break and the line, printf's format with its arguments, when the file
  // exists as a regular file; only then is the line made. False when it does not or the
  // write failed; tracing never fails a call.
  bool Write(const char* format, va_list args) const __attribute__((format(printf, 2, 0)));

 private:
  std::filesystem::path m_file;
};
