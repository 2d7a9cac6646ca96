// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/version/testing/FakeTree.h"

namespace Halvo::Testing {

// A fuzzer's input as the texts of several files: the parts between the separator lines
// "\n--\n"; missing parts are empty.
inline std::vector<std::string> FuzzParts(const std::uint8_t* data, std::size_t size,
                                          std::size_t count) {
  static constexpr char kSeparator[] = "\n--\n";
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (parts.size() + 1 < count) {
    const std::size_t end = text.find(kSeparator, start);
    if (end == std::string::npos) {
      break;
    }
    parts.push_back(text.substr(start, end - start));
    start = end + sizeof kSeparator - 1;
  }
  parts.push_back(text.substr(std::min(start, text.size())));
  parts.resize(count);
  return parts;
}

// The fake system the fuzz targets write their files into: one per process, removed when
// the process ends normally. It lies in shared memory when there is some: every run rewrites
// its files, and on a disk each rewrite of a file costs a flush.
inline const FakeTree& FuzzTree(const char* name) {
  static const FakeTree tree = [name] {
    if (std::getenv("TMPDIR") == nullptr && std::filesystem::is_directory("/dev/shm")) {
      ::setenv("TMPDIR", "/dev/shm", 0);
    }
    return FakeTree(name);
  }();
  return tree;
}

// Writes a file of the tree; its folders are made only the first time, so that a run costs
// no more than the file itself.
inline void FuzzWrite(const FakeTree& tree, const std::filesystem::path& path,
                      const std::string& text) {
  const std::filesystem::path disk = tree.OnDisk(path);
  std::ofstream out(disk, std::ios::binary | std::ios::trunc);
  if (!out) {
    tree.Write(path, text);
    return;
  }
  out << text;
}

}  // namespace Halvo::Testing
