// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "device/log/LogSink.h"

// The log file of the design, with size-limited rotation. A line logged directly that takes
// the file past the limit moves it to the next free numbered name ("comm.log" to
// "comm_0001.log", then "comm_0002.log", ...); a cache written out that does so replaces the
// file with ".old" appended. Only a regular file is written (created when missing); a folder
// or a named pipe under the name, or a folder that does not exist, loses the lines.
class RotatingLogFile : public ILogFile {
 public:
  static constexpr int kDefaultMaxKiloBytes = 500;

  explicit RotatingLogFile(std::filesystem::path fileName, int maxKiloBytes = kDefaultMaxKiloBytes)
      : m_fileName(std::move(fileName)), m_maxKiloBytes(maxKiloBytes) {}

  void AppendLine(const std::string& line) override;
  void AppendCache(const std::vector<std::string>& lines) override;

  // The file a full log file is moved to: "_0001" and so on before the extension, the first
  // number whose file does not exist yet; empty when none is free.
  static std::filesystem::path RotationName(const std::filesystem::path& fileName);

 private:
  bool TooLarge() const;

  std::filesystem::path m_fileName;
  int m_maxKiloBytes;
};
