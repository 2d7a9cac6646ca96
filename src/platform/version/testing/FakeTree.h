// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/version/HostRoots.h"

namespace Halvo::Testing {

// A fake system in a temporary folder: files are written under their system paths below the
// tree's root, and Roots() points the Google Earth host at it. The user is "alice".
class FakeTree {
 public:
  explicit FakeTree(const std::string& name)
      : root_(std::filesystem::temp_directory_path() /
              (name + "-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  ~FakeTree() { std::filesystem::remove_all(root_); }
  FakeTree(const FakeTree&) = delete;
  FakeTree& operator=(const FakeTree&) = delete;

  const std::filesystem::path& Root() const { return root_; }
  std::filesystem::path OnDisk(const std::filesystem::path& path) const {
    return root_ / path.relative_path();
  }
  Platform::HostRoots Roots() const { return Platform::HostRoots::Defaults(root_, "/home/alice"); }

  // Writes a file (creating its folders); the text goes in as it is.
  void Write(const std::filesystem::path& path, const std::string& text) const {
    const std::filesystem::path disk = OnDisk(path);
    std::filesystem::create_directories(disk.parent_path());
    std::ofstream(disk, std::ios::binary | std::ios::trunc) << text;
  }
  // A program file: a shell script, executable.
  void WriteProgram(const std::filesystem::path& path, const std::string& script) const {
    Write(path, "#!/bin/sh\n" + script);
    ::chmod(OnDisk(path).c_str(), 0755);
  }
  void Link(const std::filesystem::path& path, const std::filesystem::path& target) const {
    std::filesystem::create_directories(OnDisk(path).parent_path());
    std::filesystem::create_symlink(target, OnDisk(path));
  }
  void MakeFolder(const std::filesystem::path& path) const {
    std::filesystem::create_directories(OnDisk(path));
  }

  // Registers an installed package that owns the files, as dpkg does.
  void InstallPackage(const std::string& name, const std::string& version,
                      const std::vector<std::string>& files) const {
    std::string list;
    for (const std::string& file : files) {
      list += file + "\n";
    }
    Write("/var/lib/dpkg/info/" + name + ".list", list);
    std::ofstream(OnDisk("/var/lib/dpkg/status"), std::ios::app)
        << "Package: " << name.substr(0, name.find(':'))
        << "\nStatus: install ok installed\nPriority: optional\n"
        << "Architecture: amd64\nVersion: " << version << "\nDescription: test package\n"
        << " more words\n\n";
  }

 private:
  std::filesystem::path root_;
};

}  // namespace Halvo::Testing
