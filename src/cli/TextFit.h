// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Halvo::Cli {

// The longest beginning of the text of at most maxBytes bytes that does not split a UTF-8
// character.
std::string_view Utf8Prefix(std::string_view text, std::size_t maxBytes);

// A fixed-size text field of the unit (not always zero-terminated) as a line may show it:
// up to the first zero, every byte outside printable ASCII as '?'.
std::string Printable(const char* field, std::size_t size);

}  // namespace Halvo::Cli
