// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The byte dump of the communication log: "---Start---", one line per byte with its index,
// the byte as a character, two hex digits and the decimal value, then "---End---":
//
//       0 :     A : 0x41 : d65
//
// Only printable ASCII is shown as a character; every other byte (0, control characters,
// bytes above 0x7E) is shown as a blank so that a line never carries a line break or a
// terminal escape sequence from the unit into the log.
std::vector<std::string> DumpLines(const std::uint8_t* bytes, std::size_t count);

// One line of the dump for the byte at the given index.
std::string DumpLine(std::size_t index, std::uint8_t byte);
