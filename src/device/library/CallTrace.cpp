// SPDX-License-Identifier: LGPL-3.0-or-later
#include "device/library/CallTrace.h"

#include <fcntl.h>

#include <cstdio>
#include <string>

#include "platform/ProgramPaths.h"
#include "platform/RegularFile.h"
#include "platform/ReplacingFile.h"

namespace {

// The format attribute's second argument of 0 marks the arguments as a va_list, so the compiler
// checks the format string at callers that pass one through.
std::string Formatted(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

std::string Formatted(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  // A first pass with no buffer only measures the line; it runs on a copy because a va_list can be
  // walked only once and the real pass below needs the original.
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text;
  // A zero or negative length (an encoding error) leaves the text empty.
  if (length > 0) {
    text.resize(static_cast<std::size_t>(length));
    // The extra byte is for the terminating NUL that vsnprintf always writes.
    std::vsnprintf(text.data(), text.size() + 1, format, args);
  }
  return text;
}

}  // namespace

TCallTrace TCallTrace::ForHostProgram() {
  return TCallTrace(Halvo::Platform::ProgramPaths::ForRunningProgram().ProgramFolder() / kFileName);
}

bool TCallTrace::Write(const char* format, va_list args) const {
  // Not created: the file's presence is the user's switch.
  Halvo::Platform::UniqueFd fd = Halvo::Platform::OpenRegularFile(m_file, O_WRONLY | O_APPEND);
  if (!fd.valid()) {
    return false;
  }
  // The line is formatted only after the file has opened, and each line starts with its own break,
  // so the file begins with an empty line.
  const bool written = Halvo::Platform::WriteAll(fd.get(), "\n" + Formatted(format, args));
  // The close is part of the result: if the write or the close fails, the line counts as not
  // written.
  return fd.reset() == 0 && written;
}
