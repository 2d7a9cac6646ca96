// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/TextFit.h"

#include <cstring>

namespace Halvo::Cli {

std::string_view Utf8Prefix(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) {
    return text;
  }
  std::size_t end = maxBytes;
  // Back off continuation bytes (10xxxxxx) to the start of the character they belong to.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
    --end;
  }
  return text.substr(0, end);
}

std::string Printable(const char* field, std::size_t size) {
  std::string text(field, ::strnlen(field, size));
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7E) {
      c = '?';
    }
  }
  return text;
}

}  // namespace Halvo::Cli
