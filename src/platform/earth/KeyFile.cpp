// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/earth/KeyFile.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/version/FileCache.h"

namespace Halvo::Platform {

namespace {

// Larger files are not settings files: refuse them rather than read without bound.
constexpr std::size_t kMaxKeyFileSize = 8 * 1024 * 1024;

std::string_view Trim(std::string_view text) {
  // A line of only blanks trims to an empty view.
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) {
    return {};
  }
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// Decodes "\xHH..." starting after the 'x'; returns how many characters it used.
std::size_t DecodeHex(std::string_view rest, std::string& out) {
  std::size_t used = 0;
  // At most two hex digits are taken: for "4142" this pushes one byte of value 0x41 and leaves
  // "42" for the caller to copy as text.
  while (used < rest.size() && used < 2 && std::isxdigit(static_cast<unsigned char>(rest[used]))) {
    ++used;
  }
  unsigned value = 0;
  std::from_chars(rest.data(), rest.data() + used, value, 16);
  // With no digit, used stays 0 and nothing is pushed, so the caller drops the "\x" itself.
  if (used > 0) {
    out.push_back(static_cast<char>(value));
  }
  return used;
}

char SimpleEscape(char c) {
  switch (c) {
    case 'n':
      return '\n';
    case 't':
      return '\t';
    case 'r':
      return '\r';
    case 'a':
      return '\a';
    case 'b':
      return '\b';
    case 'f':
      return '\f';
    case 'v':
      return '\v';
    case '0':
      return '\0';
    default:
      return c;  // \\, \", \' and anything unknown stand for themselves
  }
}

}  // namespace

KeyFile KeyFile::Parse(std::string_view text) {
  KeyFile file;
  // An unnamed first section holds the entries before any header, reachable as Find("").
  file.sections_.push_back(Section{});
  std::size_t start = 0;
  while (start < text.size()) {
    // The last line needs no newline: end becomes text.size().
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = Trim(text.substr(start, end - start));
    start = end + 1;
    // Comments count only at the start of a trimmed line; a '#' after a value stays part of it.
    if (line.empty() || line.front() == '#' || line.front() == ';') {
      continue;
    }
    // A repeated header adds another section, and Find returns only the first of that name.
    if (line.front() == '[' && line.back() == ']') {
      file.sections_.push_back(Section{std::string(line.substr(1, line.size() - 2)), {}});
      continue;
    }
    const std::size_t equals = line.find('=');
    // Lines without '=' or starting with '=' are dropped; the key and value are trimmed on both
    // sides of the first '='.
    if (equals != std::string_view::npos && equals > 0) {
      file.sections_.back().entries.emplace_back(std::string(Trim(line.substr(0, equals))),
                                                 std::string(Trim(line.substr(equals + 1))));
    }
  }
  return file;
}

std::optional<KeyFile> KeyFile::Load(const std::filesystem::path& path) {
  const std::optional<std::string> text = ReadSmallFile(path, kMaxKeyFileSize);
  // ReadSmallFile is given the 8 MiB limit; when it yields nothing, there is no KeyFile.
  if (!text) {
    return std::nullopt;
  }
  return Parse(*text);
}

const std::vector<KeyFile::Entry>* KeyFile::Find(std::string_view section) const {
  for (const Section& candidate : sections_) {
    if (candidate.name == section) {
      return &candidate.entries;
    }
  }
  return nullptr;
}

std::optional<std::string> KeyFile::Value(std::string_view section, std::string_view key) const {
  const std::vector<Entry>* entries = Find(section);
  if (entries) {
    for (const auto& [name, value] : *entries) {
      // With a key repeated in a section, the first value wins.
      if (name == key) {
        return value;
      }
    }
  }
  return std::nullopt;
}

std::string QtSettingsString(std::string_view raw) {
  std::string out;
  bool quoted = false;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '"') {
      // Quotes only toggle and are never copied, so "a b" in quotes gives a b.
      quoted = !quoted;
    } else if (c == '\\' && i + 1 < raw.size()) {
      const char next = raw[++i];
      if (next == 'x') {
        i += DecodeHex(raw.substr(i + 1), out);
      } else {
        out.push_back(SimpleEscape(next));
      }
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string DesktopEntryString(std::string_view raw) {
  std::string out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char next = i + 1 < raw.size() ? raw[i + 1] : '\0';
    if (raw[i] == '\\' && std::string_view("sntr\\").find(next) != std::string_view::npos) {
      out.push_back(next == 's' ? ' ' : SimpleEscape(next));
      ++i;
    } else {
      out.push_back(raw[i]);
    }
  }
  return out;
}

std::vector<std::string> SemicolonList(std::string_view raw) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start < raw.size()) {
    const std::size_t end = std::min(raw.find(';', start), raw.size());
    const std::string_view part = Trim(raw.substr(start, end - start));
    // Empty and blank parts are dropped: "a;;b; " gives "a" and "b".
    if (!part.empty()) {
      parts.emplace_back(part);
    }
    start = end + 1;
  }
  return parts;
}

}  // namespace Halvo::Platform
