// SPDX-License-Identifier: LGPL-3.0-or-later
#include "device/transport/ByteDump.h"

#include <cstdio>

// Only the character column hides a non-printable byte. For example, 0x0A at index 3 shows a blank
// there but still gives "0x0A : d10".
std::string DumpLine(std::size_t index, std::uint8_t byte) {
  const char shown = (byte >= 0x20 && byte <= 0x7E) ? static_cast<char>(byte) : ' ';
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(byte));
  char line[64];
  std::snprintf(line, sizeof line, "%5i : %5c : 0x%s : d%u", static_cast<int>(index), shown, hex,
                static_cast<unsigned>(byte));
  return line;
}

// A null pointer or a zero count still gives the two marker lines. The reserve call counts them as
// the extra 2.
std::vector<std::string> DumpLines(const std::uint8_t* bytes, std::size_t count) {
  std::vector<std::string> lines;
  lines.reserve(count + 2);
  lines.emplace_back("---Start---");
  for (std::size_t i = 0; bytes != nullptr && i < count; ++i) {
    lines.push_back(DumpLine(i, bytes[i]));
  }
  lines.emplace_back("---End---");
  return lines;
}
