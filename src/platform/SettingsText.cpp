// SPDX-License-Identifier: LGPL-3.0-or-later
#include "platform/SettingsText.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace Halvo::Platform {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";

// Blanks, tabs and carriage returns go from both ends; a line of nothing else gives an empty view.
std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) {
    return {};
  }
  const std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// Compares byte by byte through tolower; the cast keeps UTF-8 bytes above 0x7F from reaching it as
// negative values.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// 0xE9 gives C3 A9, and 0x1F600 gives F0 9F 98 80.
void AppendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// UTF-16 without its byte-order mark to UTF-8; nothing for an odd length or a lone surrogate.
std::optional<std::string> FromUtf16(std::string_view bytes, bool bigEndian) {
  if (bytes.size() % 2 != 0) {
    return std::nullopt;
  }
  auto unit = [&](std::size_t i) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    return static_cast<std::uint32_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
  };
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    std::uint32_t code = unit(i);
    // A high surrogate joins the low one after it: D83D then DE00 give 0x10000 + (0x3D << 10) +
    // 0x200 = 0x1F600; one in the last unit has no partner and fails below.
    if (code >= 0xD800 && code < 0xDC00 && i + 2 < bytes.size()) {
      const std::uint32_t low = unit(i + 2);
      if (low < 0xDC00 || low >= 0xE000) {
        return std::nullopt;
      }
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    } else if (code >= 0xD800 && code < 0xE000) {
      return std::nullopt;
    }
    AppendUtf8(out, code);
  }
  return out;
}

// The length of the UTF-8 sequence a lead byte starts (1 for a byte that starts none, which
// then stands for itself).
std::size_t SequenceLength(unsigned char lead) {
  return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

void AppendUtf16(std::string& out, std::uint32_t unit, bool bigEndian) {
  const char high = static_cast<char>(unit >> 8);
  const char low = static_cast<char>(unit & 0xFF);
  out += bigEndian ? high : low;
  out += bigEndian ? low : high;
}

std::string ToUtf16(std::string_view text, bool bigEndian) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = std::min(SequenceLength(lead), text.size() - i);
    // Clipping the length at the text's end takes a cut sequence with the bytes it has; the lead's
    // mask is 0x1F for two bytes, 0x0F for three and 0x07 for four, and a one-byte unit keeps its
    // whole value, so a stray 0x9A becomes the unit 0x009A.
    std::uint32_t code = length == 1 ? lead : lead & (0x7Fu >> length);
    for (std::size_t k = 1; k < length; ++k) {
      code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    i += length;
    // Above 16 bits a surrogate pair goes out, the reverse of FromUtf16: 0x1F600 gives D83D DE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      AppendUtf16(out, 0xD800 + (code >> 10), bigEndian);
      AppendUtf16(out, 0xDC00 + (code & 0x3FF), bigEndian);
    } else {
      AppendUtf16(out, code, bigEndian);
    }
  }
  return out;
}

}  // namespace

std::optional<SettingsText> SettingsText::FromBytes(std::string_view bytes) {
  // The UTF-16 marks are tried first; only bytes that claim UTF-16 can be rejected, and all others
  // are kept as UTF-8 just as they stand.
  for (const auto& [bom, bigEndian] :
       {std::pair{kUtf16LeBom, false}, std::pair{kUtf16BeBom, true}}) {
    if (bytes.substr(0, bom.size()) == bom) {
      const std::optional<std::string> text = FromUtf16(bytes.substr(bom.size()), bigEndian);
      if (!text) {
        return std::nullopt;
      }
      return SettingsText(bigEndian ? Encoding::kUtf16Be : Encoding::kUtf16Le, *text);
    }
  }
  if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
    return SettingsText(Encoding::kUtf8Bom, bytes.substr(kUtf8Bom.size()));
  }
  return SettingsText(Encoding::kUtf8, bytes);
}

SettingsText::SettingsText(Encoding encoding, std::string_view utf8) : encoding_(encoding) {
  // Each "\n" or zero byte ends a line and is kept with it; text after the last end is a line
  // without one, and a trailing end adds no empty line: "a\nb\n" gives two lines, "" none.
  std::size_t start = 0;
  while (start < utf8.size()) {
    const std::size_t end = utf8.find_first_of(std::string_view("\n\0", 2), start);
    if (end == std::string_view::npos) {
      lines_.push_back({std::string(utf8.substr(start)), ""});
      break;
    }
    lines_.push_back({std::string(utf8.substr(start, end - start)), std::string(1, utf8[end])});
    start = end + 1;
  }
}

// The parser sees the lines as this class does: it takes a carriage return inside a line for a
// line end, and reads a "[" without its "]" on to the next "]" lines further down, so a key
// written below would land in a section whose name spans lines.
std::string SettingsText::ParserText() const {
  std::string text;
  for (const Line& line : lines_) {
    std::string content = line.content;
    // Every carriage return except the line's last character becomes a space, so a "\r\n" end
    // stays while a lone "\r" cannot split the line for the parser.
    for (std::size_t i = 0; i + 1 < content.size(); ++i) {
      content[i] = content[i] == '\r' ? ' ' : content[i];
    }
    const std::string_view trimmed = Trim(content);
    if (!trimmed.empty() && trimmed.front() == '[' && !SectionOf(line)) {
      content.insert(0, ";");
    }
    text += content;
    text += line.end.empty() ? "" : "\n";
  }
  return text;
}

std::string SettingsText::Bytes() const {
  std::string text;
  for (const Line& line : lines_) {
    text += line.content;
    text += line.end;
  }
  switch (encoding_) {
    case Encoding::kUtf8:
      return text;
    case Encoding::kUtf8Bom:
      return std::string(kUtf8Bom) + text;
    case Encoding::kUtf16Le:
      return std::string(kUtf16LeBom) + ToUtf16(text, false);
    case Encoding::kUtf16Be:
      break;
  }
  return std::string(kUtf16BeBom) + ToUtf16(text, true);
}

std::optional<std::string> SettingsText::SectionOf(const Line& line) {
  const std::string_view text = Trim(line.content);
  // The name lies between "[" and the first "]", trimmed; text after the "]" is ignored, and "[]"
  // opens a section named "".
  const std::size_t close = text.find(']');
  if (text.empty() || text.front() != '[' || close == std::string_view::npos) {
    return std::nullopt;
  }
  return std::string(Trim(text.substr(1, close - 1)));
}

std::string SettingsText::KeyOf(const Line& line) {
  const std::string_view text = Trim(line.content);
  const std::size_t equals = text.find('=');
  // Lines that start with ";" or "#", and lines without "=", set no key and give ""; " Port = 3"
  // gives "Port".
  if (text.empty() || text.front() == ';' || text.front() == '#' || equals == std::string::npos) {
    return {};
  }
  return std::string(Trim(text.substr(0, equals)));
}

template <class Visit>
void SettingsText::ForEachKeyLine(std::string_view section, std::string_view key, Visit visit) {
  // Each header decides whether the lines below it are in the section, so every part of the
  // section is visited; visit returns the index the loop goes on from, which lets Delete erase the
  // current line.
  bool inSection = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (const std::optional<std::string> name = SectionOf(lines_[i])) {
      inSection = SameName(*name, section);
    } else if (inSection && SameName(KeyOf(lines_[i]), key)) {
      i = visit(i);
    }
  }
}

std::string SettingsText::NewLine() const {
  for (const Line& line : lines_) {
    // The first line ending in "\n" decides, giving "\r\n" when its content ends in a carriage
    // return; with no such line, "\n".
    if (line.end == "\n") {
      return !line.content.empty() && line.content.back() == '\r' ? "\r\n" : "\n";
    }
  }
  return "\n";
}

std::size_t SettingsText::InsertionPoint(std::string_view section) const {
  // Each header of the section, and each non-blank line in one (comments included), moves the
  // point, so it ends at the last such line of the section's last part and trailing blank lines
  // stay after the new key: "[A]", "x=1", "", "[B]" gives 1.
  std::size_t point = lines_.size();
  bool inSection = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (const std::optional<std::string> name = SectionOf(lines_[i])) {
      inSection = SameName(*name, section);
      point = inSection ? i : point;
    } else if (inSection && !Trim(lines_[i].content).empty()) {
      point = i;
    }
  }
  return point;
}

bool SettingsText::Set(std::string_view section, std::string_view key, std::string_view value) {
  bool found = false;
  bool changed = false;
  ForEachKeyLine(section, key, [&](std::size_t i) {
    found = true;
    Line& line = lines_[i];
    const std::size_t equals = line.content.find('=');
    // KeyOf guarantees the "=". Trimmed values are compared, so "x = 5" already holds 5; a rewrite
    // keeps everything up to "=" and the line's "\r": "x = 4" set to 5 becomes "x =5".
    if (Trim(std::string_view(line.content).substr(equals + 1)) != value) {
      const bool carriageReturn = !line.content.empty() && line.content.back() == '\r';
      line.content =
          line.content.substr(0, equals + 1) + std::string(value) + (carriageReturn ? "\r" : "");
      changed = true;
    }
    return i;
  });
  if (found) {
    return changed;
  }
  // New lines copy the text's line end: eol is its last character, and cr is the "\r" each new
  // content carries in a "\r\n" file.
  const std::string newLine = NewLine();
  const std::string eol = newLine.substr(newLine.size() - 1);
  const std::string cr = newLine.size() > 1 ? "\r" : "";
  std::vector<Line> added;
  std::size_t point = InsertionPoint(section);
  if (point == lines_.size()) {
    // A new section goes at the end, after a blank line unless the text already ends in one; point
    // moves to the last line so that the insert lands after it.
    if (!lines_.empty() && !Trim(lines_.back().content).empty()) {
      added.push_back({cr, eol});  // a blank line between sections
    }
    added.push_back({"[" + std::string(section) + "]" + cr, eol});
    point = lines_.empty() ? 0 : lines_.size() - 1;
  }
  added.push_back({std::string(key) + "=" + std::string(value) + cr, eol});
  // Without this, the first added line would join a last line that had no end.
  if (!lines_.empty() && lines_[point].end.empty()) {
    lines_[point].end = eol;  // the last line had no end of its own
    if (cr.size() > 0) {
      lines_[point].content += cr;
    }
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(lines_.empty() ? 0 : point + 1),
                added.begin(), added.end());
  return true;
}

bool SettingsText::Delete(std::string_view section, std::string_view key) {
  bool removed = false;
  // At i = 0, i - 1 wraps to the largest size_t and the loop's ++i brings it back to 0, as
  // unsigned arithmetic defines.
  ForEachKeyLine(section, key, [&](std::size_t i) {
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
    removed = true;
    return i - 1;  // the next line now has this index
  });
  return removed;
}

}  // namespace Halvo::Platform
