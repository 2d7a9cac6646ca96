// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Halvo::Platform {

// A text file of "[Section]" headers and "key=value" lines: the settings files that Qt
// programs such as Google Earth write, desktop entries, mimeapps.list and mimeinfo.cache all
// have this shape. Values are kept as written; each kind of file unescapes its own.
class KeyFile {
 public:
  using Entry = std::pair<std::string, std::string>;
  struct Section {
    std::string name;
    std::vector<Entry> entries;
  };

  // Lines that are neither headers nor "key=value" (comments, blanks, junk) are skipped;
  // lines before the first header belong to a section with the empty name.
  static KeyFile Parse(std::string_view text);
  // Reads and parses a file of a sane size; nothing when it is missing, unreadable or huge.
  static std::optional<KeyFile> Load(const std::filesystem::path& path);

  // The entries of the first section of that name, in file order; null when there is none.
  const std::vector<Entry>* Find(std::string_view section) const;
  // The raw value of the first such key in the section (keys compare exactly).
  std::optional<std::string> Value(std::string_view section, std::string_view key) const;

 private:
  std::vector<Section> sections_;
};

// The value as a Qt settings file stores a string: surrounding double quotes removed and
// backslash escapes (\\, \", \n, \t, \r, \xHH ...) decoded.
std::string QtSettingsString(std::string_view raw);
// The value as a desktop entry stores a string: \s, \n, \t, \r and \\ decoded.
std::string DesktopEntryString(std::string_view raw);
// The parts of a ';'-separated list ("a.desktop;b.desktop;"), without empty ones.
std::vector<std::string> SemicolonList(std::string_view raw);

}  // namespace Halvo::Platform
