// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "toolkit/Diagnostics.h"

namespace Halvo::Storage::Testing {

using Bytes = std::vector<unsigned char>;

inline Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ToBytes(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

template <class T>
void AppendImage(Bytes& bytes, const T& value) {
  unsigned char image[sizeof(T)];
  std::memcpy(image, &value, sizeof(T));
  bytes.insert(bytes.end(), image, image + sizeof(T));
}

// A container file as it lies on disk: "$TMF", the blob offset, the text, the blob.
inline Bytes Container(const std::string& text, const Bytes& blob = {}) {
  Bytes bytes = ToBytes("$TMF");
  AppendImage(bytes, static_cast<std::uint32_t>(8 + text.size()));
  bytes.insert(bytes.end(), text.begin(), text.end());
  bytes.insert(bytes.end(), blob.begin(), blob.end());
  return bytes;
}

// The identity of a file on disk: a save replaces the file, so a new identity means the file
// was written again.
inline ino_t InodeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// A fresh folder per test, with the error log of the process pointed into it.
class StorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = std::filesystem::path(::testing::TempDir()) / "trailmill-storage" /
              (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    errorLog_ = (folder_ / "ErrorLog.txt").string();
    Diagnostics::SetErrorLogPath(errorLog_);
  }
  void TearDown() override {
    Diagnostics::SetErrorLogPath("ErrorLog.txt");
    std::filesystem::remove_all(folder_);
  }

  std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }

  std::string ErrorLog() const {
    std::ifstream in(errorLog_);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Number of lines of the error log that contain text.
  int ErrorLogLinesWith(const std::string& text) const {
    std::ifstream in(errorLog_);
    int count = 0;
    for (std::string line; std::getline(in, line);) {
      count += line.find(text) != std::string::npos ? 1 : 0;
    }
    return count;
  }

  // Files of the test folder other than the error log.
  std::vector<std::string> FilesInFolder() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      if (entry.path().filename() != "ErrorLog.txt") {
        names.push_back(entry.path().filename().string());
      }
    }
    return names;
  }

  std::filesystem::path folder_;
  std::string errorLog_;
};

}  // namespace Halvo::Storage::Testing
