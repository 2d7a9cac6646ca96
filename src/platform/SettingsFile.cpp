#include "platform/SettingsFile.h"

// Settings are plain ASCII/UTF-8 text: no character conversion.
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
#include "platform/ReplacingFile.h"
#include "platform/UniqueFd.h"
#include "toolkit/Diagnostics.h"

namespace Halvo::Platform {
namespace fs = std::filesystem;

namespace {

bool ReadAll(int fd, std::string& text) {
  text.clear();
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n == 0) {
      return true;
    }
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    text.append(chunk, static_cast<std::size_t>(n));
  }
}

void Configure(CSimpleIniA& ini) {
  ini.SetUnicode(false);
  ini.SetMultiKey(false);
  ini.SetSpaces(false);
}

bool LoadText(const fs::path& path, std::string& text) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid() || !ReadAll(fd.get(), text)) {
    return false;
  }
  // The parser takes a zero byte for the end of the text; a file that a crash left with a
  // run of them (as some file systems do) would lose every setting behind it, and the next
  // write would drop them for good. Such bytes end a line instead.
  std::replace(text.begin(), text.end(), '\0', '\n');
  return true;
}

// Read-modify-write of the whole file under its lock.
template <class Change>
bool Modify(const fs::path& path, Change change) {
  UniqueFd lock = LockFolderOf(path);
  if (!lock.valid()) {
    return false;
  }
  std::string text;
  if (!LoadText(path, text) && errno != ENOENT) {
    VERIFY(!"settings file readable");
    return false;
  }
  CSimpleIniA ini;
  Configure(ini);
  if (ini.LoadData(text) < 0) {
    ini.Reset();  // unreadable content: start afresh rather than refuse every write
  }
  change(ini);
  std::string out;
  if (ini.Save(out) < 0) {
    return false;
  }
  return VERIFY(ReplaceFileContent(path, out, 0644));
}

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

std::optional<std::string> SettingsFile::Lookup(const std::string& section,
                                                const std::string& key) const {
  std::string text;
  if (!LoadText(path_, text)) {
    return std::nullopt;
  }
  CSimpleIniA ini;
  Configure(ini);
  if (ini.LoadData(text) < 0) {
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
  if (!text || !ParseInteger(*text, value)) {
    return fallback;
  }
  return value;
}

bool SettingsFile::ReadBool(const std::string& section, const std::string& key,
                            bool fallback) const {
  return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

std::vector<std::string> SettingsFile::ReadKeys(const std::string& section) const {
  std::vector<std::string> keys;
  std::string text;
  if (!LoadText(path_, text)) {
    return keys;
  }
  CSimpleIniA ini;
  Configure(ini);
  if (ini.LoadData(text) < 0) {
    return keys;
  }
  CSimpleIniA::TNamesDepend names;
  ini.GetAllKeys(section.c_str(), names);
  names.sort(CSimpleIniA::Entry::LoadOrder());
  for (const auto& name : names) {
    keys.emplace_back(name.pItem);
  }
  return keys;
}

bool SettingsFile::KeyExists(const std::string& section, const std::string& key) const {
  return Lookup(section, key).has_value();
}

bool SettingsFile::WriteString(const std::string& section, const std::string& key,
                               const std::string& value) {
  return Modify(
      path_, [&](CSimpleIniA& ini) { ini.SetValue(section.c_str(), key.c_str(), value.c_str()); });
}

bool SettingsFile::WriteInteger(const std::string& section, const std::string& key, int value) {
  return WriteString(section, key, std::to_string(value));
}

bool SettingsFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  return WriteString(section, key, value ? "1" : "0");
}

bool SettingsFile::DeleteKey(const std::string& section, const std::string& key) {
  return Modify(path_, [&](CSimpleIniA& ini) { ini.Delete(section.c_str(), key.c_str()); });
}

}  // namespace Halvo::Platform
