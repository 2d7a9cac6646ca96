// SPDX-License-Identifier: LGPL-3.0-or-later
#include "device/log/testing/RotatingLogFile.h"

#include <cstdio>
#include <system_error>

#include "platform/RegularFile.h"

namespace fs = std::filesystem;

namespace {

// Appends each line with "\r\n"; false (and nothing written) when the file cannot be opened
// or is not a regular file.
bool AppendLines(const fs::path& fileName, const std::vector<std::string>& lines) {
  // The lines are joined first so they reach the file in one append call.
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return Halvo::Platform::AppendToRegularFile(fileName, text, true);
}

}  // namespace

bool RotatingLogFile::TooLarge() const {
  std::error_code ec;
  // A missing file sets ec and counts as not full; with 500 the limit is 512000 bytes, and a file
  // of exactly 512000 bytes is not full.
  const std::uintmax_t size = fs::file_size(m_fileName, ec);
  return !ec && size > static_cast<std::uintmax_t>(m_maxKiloBytes) * 1024;
}

fs::path RotatingLogFile::RotationName(const fs::path& fileName) {
  constexpr int kLastNumber = 999999;
  const std::string stem = fileName.stem().string();
  const std::string extension = fileName.extension().string();
  // Numbers below 10000 get four digits, e.g. "comm_0001.log"; an existence check that fails skips
  // that number.
  for (int number = 1; number <= kLastNumber; ++number) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "_%04d", number);
    fs::path candidate = fileName.parent_path() / (stem + suffix + extension);
    std::error_code ec;
    if (!fs::exists(candidate, ec) && !ec) {
      return candidate;
    }
  }
  return {};
}

void RotatingLogFile::AppendLine(const std::string& line) {
  // Rotation only follows a successful append; a failed rename is ignored and the full file stays
  // where it is.
  if (!AppendLines(m_fileName, {line}) || !TooLarge()) {
    return;
  }
  const fs::path target = RotationName(m_fileName);
  std::error_code ec;
  if (!target.empty()) {
    fs::rename(m_fileName, target, ec);
  }
}

void RotatingLogFile::AppendCache(const std::vector<std::string>& lines) {
  AppendLines(m_fileName, lines);
  // "comm.log" becomes "comm.log.old", and an earlier ".old" is removed first; the size is checked
  // even when the append failed.
  if (TooLarge()) {
    fs::path old = m_fileName;
    old += ".old";
    std::error_code ec;
    fs::remove(old, ec);
    fs::rename(m_fileName, old, ec);
  }
}
