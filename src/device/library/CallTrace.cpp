// SPDX-License-Identifier: LGPL-3.0-or-later
#include "device/library/CallTrace.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/RegularFile.h"
#include "platform/ProgramPaths.h"

TCallTrace TCallTrace::ForHostProgram() {
  return TCallTrace(Halvo::Platform::ProgramPaths::ForRunningProgram().ProgramFolder() / kFileName);
}

bool TCallTrace::Write(std::string_view line) const {
  // Not created: the file's presence is the user's switch.
  std::string text = "\n";
  text.append(line);
  return Halvo::Platform::AppendToRegularFile(m_file, text, false);
}

std::string TraceFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text;
  if (length > 0) {
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    text.assign(buffer.data(), static_cast<std::size_t>(length));
  }
  va_end(args);
  return text;
}
