// SPDX-License-Identifier: LGPL-3.0-or-later
#include "platform/SettingsFile.h"

// The parser sees UTF-8 text (SettingsText converts a UTF-16 file): no conversion of its own.
#define SI_NO_CONVERSION
#include <SimpleIni.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>

#include "platform/ProgramPaths.h"
#include "platform/RegularFile.h"
#include "platform/ReplacingFile.h"
#include "platform/SettingsText.h"
#include "platform/UniqueFd.h"
#include "toolkit/Diagnostics.h"

namespace Halvo::Platform {
namespace fs = std::filesystem;

namespace {

// Far more than any settings file needs (twenty thousand port names take about a megabyte),
// and a bound for a file that is something else.
constexpr std::size_t kMaximumBytes = 16u << 20;

// Gives nothing both when the read fails, with failure saying why, and when FromBytes rejects the
// bytes, with failure left unfailed; callers tell the two apart by failure.Failed().
std::optional<SettingsText> Load(const fs::path& path, FileFailure* failure = nullptr) {
  const std::optional<std::string> bytes = ReadRegularFile(path, kMaximumBytes, failure);
  return bytes ? SettingsText::FromBytes(*bytes) : std::nullopt;
}

// Narrow text goes to the parser unconverted, since ParserText is already UTF-8, and a key keeps
// one value; the spacing setting matters only for saving, which is never asked of the parser here.
void Configure(CSimpleIniA& ini) {
  ini.SetUnicode(false);
  ini.SetMultiKey(false);
  ini.SetSpaces(false);
}

// The parsed file; false when it is missing, unreadable or not understood.
bool Parse(const fs::path& path, CSimpleIniA& ini) {
  const std::optional<SettingsText> text = Load(path);
  Configure(ini);
  // A missing or rejected file stops before LoadData, whose errors are negative values; readers
  // then see no keys at all.
  return text && ini.LoadData(text->ParserText()) >= 0;
}

// Read-modify-write of the file under its folder's lock. Only the lines of the key change,
// the file is written only when one did, and a linked file is written where it lies. The
// folder is made here when it is missing: only a write needs it.
template <class Change>
bool Modify(const fs::path& path, Change change) {
  FileFailure failure;
  const std::optional<fs::path> target = ReplaceableTarget(path, &failure);
  if (!target) {
    DebugTrace() << "Settings file " << path.string() << " not written: " << failure.Text();
    return false;
  }
  if (target->has_parent_path()) {
    std::error_code ec;
    fs::create_directories(target->parent_path(), ec);  // a failure shows in the lock below
  }
  // Locking before the Load means the text that is changed and written back is the one the last
  // writer left; the lock lasts until UniqueFd closes it on return.
  UniqueFd lock = LockFolderOf(*target);
  if (!lock.valid()) {
    return false;
  }
  std::optional<SettingsText> text = Load(*target, &failure);
  // A missing file counts as an empty text, so the first write creates it; other failures, and
  // bytes that are not text, stop the write.
  if (!text && failure.error == ENOENT) {
    text = SettingsText::FromBytes("");
  }
  if (!text) {
    DebugTrace() << "Settings file " << target->string() << " not written: "
                 << (failure.Failed() ? failure.Text() : "not UTF-8 or UTF-16 text");
    return false;
  }
  // An unchanged value returns true, and the file is not rewritten.
  if (!change(*text)) {
    return true;
  }
  // ReplacingFile uses 0644 only for a new file; an existing one passes its own permission bits
  // on.
  return VERIFY(ReplaceFileContent(*target, text->Bytes(), 0644));
}

// Blanks may surround the number, and one leading "+" is allowed, which from_chars alone rejects;
// the rest must be digits of a value within the int range: " +42\r" gives 42, while "12abc" and
// "0x10" give false.
bool ParseInteger(const std::string& text, int& value) {
  std::size_t begin = text.find_first_not_of(" \t");
  std::size_t end = text.find_last_not_of(" \t\r");
  if (begin == std::string::npos) {
    return false;
  }
  const char* first = text.data() + begin;
  const char* last = text.data() + end + 1;
  if (*first == '+') {
    ++first;
  }
  auto [ptr, ec] = std::from_chars(first, last, value);
  return ec == std::errc() && ptr == last;
}

}  // namespace

SettingsFile::SettingsFile(fs::path path) : path_(std::move(path)) {}

SettingsFile SettingsFile::ForRunningProgram() {
  return SettingsFile(ProgramPaths::ForRunningProgram().SettingsFile());
}

// The file is parsed afresh on every call; a missing file, an unparseable one and an absent key
// all give nothing alike.
std::optional<std::string> SettingsFile::Lookup(const std::string& section,
                                                const std::string& key) const {
  CSimpleIniA ini;
  if (!Parse(path_, ini)) {
    return std::nullopt;
  }
  const char* value = ini.GetValue(section.c_str(), key.c_str(), nullptr);
  if (value == nullptr) {
    return std::nullopt;
  }
  return std::string(value);
}

std::string SettingsFile::ReadString(const std::string& section, const std::string& key,
                                     const std::string& fallback) const {
  return Lookup(section, key).value_or(fallback);
}

int SettingsFile::ReadInteger(const std::string& section, const std::string& key,
                              int fallback) const {
  const std::optional<std::string> text = Lookup(section, key);
  int value = 0;
  // A value that is no whole integer also falls back: "7 " gives 7, "seven" the fallback.
  if (!text || !ParseInteger(*text, value)) {
    return fallback;
  }
  return value;
}

bool SettingsFile::ReadBool(const std::string& section, const std::string& key,
                            bool fallback) const {
  // Any non-zero integer is true, so "2" reads as true, while a word such as "true" gives the
  // fallback.
  return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

std::vector<std::string> SettingsFile::ReadKeys(const std::string& section) const {
  std::vector<std::string> keys;
  for (auto& [key, value] : ReadSection(section)) {
    keys.push_back(std::move(key));
  }
  return keys;
}

std::vector<std::pair<std::string, std::string>> SettingsFile::ReadSection(
    const std::string& section) const {
  std::vector<std::pair<std::string, std::string>> entries;
  CSimpleIniA ini;
  if (!Parse(path_, ini)) {
    return entries;
  }
  CSimpleIniA::TNamesDepend names;
  ini.GetAllKeys(section.c_str(), names);
  // Sorting by LoadOrder puts the keys in the order the file lists them, which ReadKeys relies on.
  names.sort(CSimpleIniA::Entry::LoadOrder());
  for (const auto& name : names) {
    const char* value = ini.GetValue(section.c_str(), name.pItem, "");
    // pItem points into ini, so names and values are copied into the entries before ini goes.
    entries.emplace_back(name.pItem, value);
  }
  return entries;
}

std::string SettingsFile::Problem() const {
  FileFailure failure;
  if (Load(path_, &failure)) {
    return "";
  }
  // ENOENT and ENOTDIR mean nothing is at the path yet, which is no problem as long as a first
  // write can make it.
  const bool missing = failure.error == ENOENT || failure.error == ENOTDIR;
  if (failure.Failed() && !missing) {
    // "cannot be read:" comes only when an errno stands behind the failure.
    return "the settings file " + path_.string() + " " +
           (failure.error != 0 ? "cannot be read: " : "") + failure.Text();
  }
  if (!failure.Failed()) {
    return "the settings file " + path_.string() + " is not text in UTF-8 or UTF-16";
  }
  // Missing: fine, as long as a first write can make it.
  std::error_code ec;
  const fs::path folder = path_.parent_path();
  // Only a folder name taken by something else stops a first write; a missing folder is made by
  // Modify.
  if (fs::exists(folder, ec) && !fs::is_directory(folder, ec)) {
    return "the folder of the settings file, " + folder.string() + ", is not a folder";
  }
  return "";
}

bool SettingsFile::KeyExists(const std::string& section, const std::string& key) const {
  return Lookup(section, key).has_value();
}

bool SettingsFile::WriteString(const std::string& section, const std::string& key,
                               const std::string& value) {
  // Modify writes nothing when Set reports that every line of the key already holds the value.
  return Modify(path_, [&](SettingsText& text) { return text.Set(section, key, value); });
}

bool SettingsFile::WriteInteger(const std::string& section, const std::string& key, int value) {
  return WriteString(section, key, std::to_string(value));
}

bool SettingsFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  return WriteString(section, key, value ? "1" : "0");
}

bool SettingsFile::DeleteKey(const std::string& section, const std::string& key) {
  // No line of the key means no write and a true result.
  return Modify(path_, [&](SettingsText& text) { return text.Delete(section, key); });
}

}  // namespace Halvo::Platform
