// SPDX-License-Identifier: LGPL-3.0-or-later
// The program's settings file as the program and the device library read and write it: any
// text as the file, read through every kind of value, then one key written and read back.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/SettingsFile.h"

namespace {

// In shared memory when there is some: every run rewrites the file twice, and on a disk each
// atomic replace costs a flush.
// Removed when the process ends normally.
class FuzzFile {
 public:
  FuzzFile()
      : m_path((std::filesystem::is_directory("/dev/shm")
                    ? std::filesystem::path("/dev/shm")
                    : std::filesystem::temp_directory_path()) /
               ("settings-file-fuzzer-" + std::to_string(::getpid()) + ".ini")) {}
  ~FuzzFile() {
    std::error_code ignored;
    std::filesystem::remove(m_path, ignored);
  }
  FuzzFile(const FuzzFile&) = delete;
  FuzzFile& operator=(const FuzzFile&) = delete;
  const std::filesystem::path& Path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

const std::filesystem::path& FilePath() {
  static const FuzzFile file;
  return file.Path();
}

void ReadSection(const Halvo::Platform::SettingsFile& file, const std::string& section) {
  for (const std::string& key : file.ReadKeys(section)) {
    file.ReadString(section, key, "");
    file.ReadInteger(section, key, -1);
    file.ReadBool(section, key, false);
    file.KeyExists(section, key);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0x10000) {
    return 0;
  }
  std::ofstream(FilePath(), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  Halvo::Platform::SettingsFile file(FilePath());
  ReadSection(file, "Port Settings");
  ReadSection(file, "Port Names");
  ReadSection(file, "GUI Settings");
  // What is written must read back, whatever the file held before.
  if (file.WriteInteger("Port Settings", "LastGoodPort", 42) &&
      file.ReadInteger("Port Settings", "LastGoodPort", -1) != 42) {
    std::abort();
  }
  if (file.DeleteKey("Port Settings", "LastGoodPort") &&
      file.KeyExists("Port Settings", "LastGoodPort")) {
    std::abort();
  }
  return 0;
}
