// SPDX-License-Identifier: LGPL-3.0-or-later
#include "device/library/LibVersion.h"

#include <charconv>
#include <string>
#include <system_error>

namespace {

// Reads "A.B.C" (trailing numbers ignored) from the end part of a file name.
std::optional<TFileVersion> ParseVersion(std::string_view text) {
  int numbers[3] = {};
  const char* p = text.data();
  const char* end = text.data() + text.size();
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (p == end || *p != '.') {
        return std::nullopt;
      }
      ++p;
    }
    const auto [next, ec] = std::from_chars(p, end, numbers[i]);
    // A field with no digits, or a number too large for an int, rejects the whole name.
    if (ec != std::errc() || next == p) {
      return std::nullopt;
    }
    p = next;
  }
  if (p != end && *p != '.') {
    return std::nullopt;
  }
  return TFileVersion{numbers[0], numbers[1], numbers[2]};
}

}  // namespace

std::optional<TFileVersion> SharedObjectVersion(const std::filesystem::path& file) {
  std::error_code ec;
  // canonical resolves every symbolic link to the real file; a path that does not exist sets ec
  // and gives nothing.
  const std::filesystem::path real = std::filesystem::canonical(file, ec);
  if (ec) {
    return std::nullopt;
  }
  const std::string name = real.filename().string();
  // The first ".so." in the real name marks the version, and the 4 skips that marker, so
  // "libr7.so.1.0.0" hands "1.0.0" to the parser.
  const auto marker = name.find(".so.");
  if (marker == std::string::npos) {
    return std::nullopt;
  }
  return ParseVersion(std::string_view(name).substr(marker + 4));
}

std::optional<TFileVersion> FileVersion(const std::filesystem::path& file,
                                        const TVersionLookup& otherFiles) {
  if (auto version = SharedObjectVersion(file)) {
    return version;
  }
  // The lookup is asked only when the name holds no version; an empty function gives nothing.
  return otherFiles ? otherFiles(file) : std::nullopt;
}
