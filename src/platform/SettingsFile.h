// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Halvo::Platform {

// The program's INI settings file, read and written like the Windows profile functions:
// every read opens the file afresh; every write is a read-modify-write under an exclusive
// lock of the file and replaces it atomically, so that the window thread and the device
// library's worker (or two processes) never lose each other's keys and a crash never leaves
// half a file. A write changes only the lines of its key, and only when the value differs:
// what the user keeps in the file (comments, lines no reader understands, the encoding, a
// link to a file elsewhere) stays. Values that are missing or unreadable give the caller's
// default; a name that is no regular file (a named pipe, a folder, a device) reads as an empty
// file and is never written.
class SettingsFile {
 public:
  explicit SettingsFile(std::filesystem::path path);
  // The settings file of the running program.
  static SettingsFile ForRunningProgram();

  const std::filesystem::path& Path() const { return path_; }

  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& fallback) const;
  int ReadInteger(const std::string& section, const std::string& key, int fallback) const;
  bool ReadBool(const std::string& section, const std::string& key, bool fallback) const;
  // Keys of a section in file order; empty when the section or the file is missing.
  std::vector<std::string> ReadKeys(const std::string& section) const;
  bool KeyExists(const std::string& section, const std::string& key) const;
  // Keys and values of a section in file order, from one reading of the file.
  std::vector<std::pair<std::string, std::string>> ReadSection(const std::string& section) const;
  // Why the file cannot serve as the settings, for the user; empty when it can (a file that
  // does not exist yet can, when its folder can be made).
  std::string Problem() const;

  bool WriteString(const std::string& section, const std::string& key, const std::string& value);
  bool WriteInteger(const std::string& section, const std::string& key, int value);
  bool WriteBool(const std::string& section, const std::string& key, bool value);
  bool DeleteKey(const std::string& section, const std::string& key);

 private:
  std::optional<std::string> Lookup(const std::string& section, const std::string& key) const;

  std::filesystem::path path_;
};

}  // namespace Halvo::Platform
