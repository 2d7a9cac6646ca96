// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Failed internal checks and trace lines go to "ErrorLog.txt" in the program folder (see
// platform/ProgramPaths), never in the current folder of whoever started the program.
// Nothing of it is shown to the user, and no check stops the program.
#ifndef HALVO_LOGGING
#define HALVO_LOGGING 1
#endif

namespace Halvo {

// Records a failed check; always returns false so that callers can take the failure branch:
//   if (!(cond) && !VERIFY(cond)) ...   or simply   VERIFY(cond)
bool VerifyFailed(const char* condition, const char* file, int line);

// Collects one trace line; written with its time stamp when the object is destroyed, and
// ended with a newline when its text does not end with one.
class DebugTrace {
 public:
  static constexpr std::size_t kCapacity = 10240;

  DebugTrace() = default;
  DebugTrace(const DebugTrace&) = delete;
  DebugTrace& operator=(const DebugTrace&) = delete;
  ~DebugTrace();

  DebugTrace& operator<<(std::string_view text);
  DebugTrace& operator<<(const char* text) { return *this << std::string_view(text ? text : ""); }
  DebugTrace& operator<<(const std::string& text) { return *this << std::string_view(text); }
  DebugTrace& operator<<(char c) { return *this << std::string_view(&c, 1); }
  DebugTrace& operator<<(long long value);
  DebugTrace& operator<<(unsigned long long value);
  DebugTrace& operator<<(int value) { return *this << static_cast<long long>(value); }
  DebugTrace& operator<<(long value) { return *this << static_cast<long long>(value); }
  DebugTrace& operator<<(unsigned value) { return *this << static_cast<unsigned long long>(value); }
  DebugTrace& operator<<(unsigned long value) {
    return *this << static_cast<unsigned long long>(value);
  }
  DebugTrace& operator<<(double value);

 private:
  char buffer_[kCapacity];
  std::size_t length_ = 0;
};

namespace Diagnostics {
// Milliseconds since program start, as printed in the "[s.mmm]" stamp.
long long MillisecondsSinceStart();
// Where the error log is written; tests point it elsewhere. Closes any open stream. An empty
// path goes back to the usual place.
void SetErrorLogPath(const std::string& path);
// Names the usual place, asked when the first line is written and no path was set; it must not
// write to the error log itself. The platform layer sets it for every program that links it.
using ErrorLogLocator = std::string (*)();
void SetErrorLogLocator(ErrorLogLocator locator);
// Opens the log for appending (created when missing) and returns its descriptor, or -1. The
// name is one the program does not control: whatever lies there (a named pipe, a device) must
// neither hold the program nor be written to. The platform layer sets it too; without an
// opener (programs of the toolkit alone) nothing is logged, and never in the current folder.
using ErrorLogOpener = int (*)(const std::string& path);
void SetErrorLogOpener(ErrorLogOpener opener);
}  // namespace Diagnostics

}  // namespace Halvo

#if HALVO_LOGGING
#define VERIFY(cond) ((cond) ? true : ::Halvo::VerifyFailed(#cond, __FILE__, __LINE__))
#else
#define VERIFY(cond) (static_cast<bool>(cond))
#endif
