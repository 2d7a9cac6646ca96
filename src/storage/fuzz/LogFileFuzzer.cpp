// SPDX-License-Identifier: GPL-3.0-or-later
// Loads arbitrary bytes as a container file, reads every value and saves it; then loads what
// was saved and saves it again. The loader must neither crash nor allocate more than the file
// justifies, and a saved container must load and save again to the very same bytes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "storage/LogFile.h"
#include "storage/SaveTarget.h"
#include "toolkit/Diagnostics.h"

namespace {

using Halvo::Storage::LogFile;

// A folder of this process, in memory where the system has one: the fuzzer is about the
// loader, not the disk. It is removed when the fuzzer exits.
class FuzzFolder {
 public:
  FuzzFolder() {
    const std::filesystem::path shm = "/dev/shm";
    const auto base =
        std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path();
    path_ = base / ("trailmill-logfile-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path_);
    Halvo::Diagnostics::SetErrorLogPath("/dev/null");
  }
  ~FuzzFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string PathOf(const char* name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

template <class T>
void GetAs(LogFile& file, const std::string& name) {
  T value{};
  file.Get(name, value);
}

void ReadEveryValue(LogFile& file) {
  std::vector<std::string> names;
  for (const auto& entry : file.Entries()) {
    const auto space = entry.first.find(' ');
    names.push_back(space == std::string::npos ? std::string() : entry.first.substr(space + 1));
  }
  for (const std::string& name : names) {
    GetAs<int>(file, name);
    GetAs<unsigned>(file, name);
    GetAs<double>(file, name);
    GetAs<bool>(file, name);
    GetAs<std::string>(file, name);
    GetAs<std::vector<int>>(file, name);
    GetAs<std::vector<unsigned>>(file, name);
    GetAs<std::vector<char>>(file, name);
    GetAs<std::vector<unsigned char>>(file, name);
    GetAs<std::vector<short>>(file, name);
    GetAs<std::vector<unsigned short>>(file, name);
    GetAs<std::vector<float>>(file, name);
    GetAs<std::vector<double>>(file, name);
  }
}

// Keeps a save in memory: the fuzzer wants the loader and the writer, not the disk's flush.
class MemoryTarget : public Halvo::Storage::ISaveTarget {
 public:
  bool Write(const void* data, std::size_t size) override {
    bytes.append(static_cast<const char*>(data), size);
    return true;
  }
  bool Commit() override { return true; }
  std::string bytes;
};

// Loads path, stores one value and saves; returns the bytes saved.
std::string LoadTouchSave(const std::string& path, bool readValues) {
  LogFile file(path);
  if (readValues) {
    ReadEveryValue(file);
  }
  file.Set("FUZZ", 1);
  MemoryTarget target;
  if (!file.SaveTo(target)) {
    __builtin_trap();  // nothing of a loaded container may stand in the way of its save
  }
  return target.bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const FuzzFolder folder;
  const std::string first = folder.PathOf("first.dat");
  const std::string second = folder.PathOf("second.dat");
  WriteFile(first, data, size);
  const std::string once = LoadTouchSave(first, true);
  WriteFile(second, reinterpret_cast<const std::uint8_t*>(once.data()), once.size());
  if (LoadTouchSave(second, false) != once) {
    __builtin_trap();  // what the container writes, it reads back the same
  }
  return 0;
}
