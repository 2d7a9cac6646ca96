// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <concepts>
#include <string>
#include <string_view>

// A line of the communication log made of its parts, texts and whole numbers (in decimal, as
// std::to_string writes them): "----RETRY ", 1, "....----". A writer passes the parts rather
// than the line, so that a line nobody listens to is never built.
namespace LogLine {

inline void Append(std::string& line, std::string_view text) {
  line += text;
}

// A whole number; a char or a bool would pass for one, but they are texts and truth values.
template <class T>
concept WholeNumber = std::integral<T> && !std::same_as<T, char> && !std::same_as<T, bool>;

void Append(std::string& line, WholeNumber auto number) {
  line += std::to_string(number);
}

template <class... Parts>
std::string Join(const Parts&... parts) {
  std::string line;
  (Append(line, parts), ...);
  return line;
}

}  // namespace LogLine
