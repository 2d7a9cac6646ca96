// SPDX-License-Identifier: LGPL-3.0-or-later
#include "platform/ComName.h"

#include <charconv>

namespace Halvo::Platform {
namespace {

constexpr std::string_view kDevicePrefix = "\\\\.\\";

bool StartsWithCom(std::string_view text) {
  if (text.size() < 3) {
    return false;
  }
  // Upper-cases ASCII letters only, without asking the locale, so "com3", "Com3" and "COM3" all
  // match.
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  return upper(text[0]) == 'C' && upper(text[1]) == 'O' && upper(text[2]) == 'M';
}

}  // namespace

std::optional<ComName> ParseComName(std::string_view text) {
  // The prefix is dropped only when it is complete, so "\\.\COM3" parses like "COM3".
  if (text.substr(0, kDevicePrefix.size()) == kDevicePrefix) {
    text.remove_prefix(kDevicePrefix.size());
  }
  if (!StartsWithCom(text)) {
    return std::nullopt;
  }
  const char* first = text.data() + 3;
  const char* last = text.data() + text.size();
  // Refuses a bare "COM" and a sign such as "COM-2" before from_chars can read one.
  if (first == last || *first < '0' || *first > '9') {
    return std::nullopt;
  }
  ComName name;
  const auto [end, ec] = std::from_chars(first, last, name.number);
  // Refuses a number too large for int (result_out_of_range) and "COM0".
  if (ec != std::errc() || name.number <= 0) {
    return std::nullopt;
  }
  // Whatever follows the digits, e.g. "COM12:" gives number 12 and rest ":".
  name.rest = std::string_view(end, static_cast<std::size_t>(last - end));
  return name;
}

int ComNumberOf(std::string_view text) {
  const std::optional<ComName> name = ParseComName(text);
  // "COM3" gives 3, while "COM3x" gives 0 because its rest is "x".
  return name && name->rest.empty() ? name->number : 0;
}

}  // namespace Halvo::Platform
