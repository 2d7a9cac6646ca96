// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Halvo::Platform {

// The settings file's text as its user keeps it. A change touches the lines of its key and
// nothing else: comments, lines no reader understands, the order, the line ends, a byte-order
// mark and the encoding (UTF-8, or UTF-16 as Windows editors save it) all stay as they were.
// Sections and keys compare without regard to case, as the parser and the Windows profile
// functions do.
class SettingsText {
 public:
  // The file's bytes; nothing when they claim UTF-16 and are none.
  static std::optional<SettingsText> FromBytes(std::string_view bytes);

  // UTF-8 text for the parser: no byte-order mark, and zero bytes (which a crash may leave in
  // a file and which the parser takes for the end) made line ends.
  std::string ParserText() const;
  // The file's bytes in its own encoding.
  std::string Bytes() const;

  // Sets every line of the key in every part of the section to the value, or adds the key to
  // the section (and the section to the end of the text). False when every line of the key
  // already held the value: nothing changed.
  bool Set(std::string_view section, std::string_view key, std::string_view value);
  // Removes every line of the key from the section; false when there was none.
  bool Delete(std::string_view section, std::string_view key);

 private:
  enum class Encoding { kUtf8, kUtf8Bom, kUtf16Le, kUtf16Be };
  struct Line {
    std::string content;  // without its end, but with a "\r" of a "\r\n" end
    std::string end;      // "\n", a zero byte, or nothing for the last line
  };

  SettingsText(Encoding encoding, std::string_view utf8);
  // The section a line opens ("" for none) and the key a line sets ("" for none).
  static std::optional<std::string> SectionOf(const Line& line);
  static std::string KeyOf(const Line& line);
  // Index of the line after which a key of the section is added; lines_.size() when the
  // section is missing.
  std::size_t InsertionPoint(std::string_view section) const;
  template <class Visit>
  void ForEachKeyLine(std::string_view section, std::string_view key, Visit visit);
  std::string NewLine() const;

  Encoding encoding_;
  std::vector<Line> lines_;
};

}  // namespace Halvo::Platform
