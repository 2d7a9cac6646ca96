// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Halvo::Platform {

// A serial port's name as the unit's programs and the settings write it: "COM<n>", also in
// the form of a device name "\\.\COM<n>", "COM" in any case, n a decimal number from 1 to
// the largest int, with no sign.
struct ComName {
  int number = 0;
  std::string_view rest;  // what follows the digits
};

// The name at the start of `text`, whatever follows it; none when the text does not start
// with one.
std::optional<ComName> ParseComName(std::string_view text);

// The number of a text that is a name and nothing else; 0 otherwise.
int ComNumberOf(std::string_view text);

inline std::string ComNameOf(int number) {
  return "COM" + std::to_string(number);
}

}  // namespace Halvo::Platform
