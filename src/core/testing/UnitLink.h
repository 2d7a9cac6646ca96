// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <system_error>

namespace Halvo::Testing {

// A name of its own for a simulated unit's line: a symbolic link to its pseudo-terminal.
// The system hands a pseudo-terminal's number to the next one as soon as the last user
// closed it, so a host that still searches for a unit that went away would reach whatever
// unit another test (or another test program) starts next under that number. Through a
// link that is cut when the unit goes, it finds nothing instead.
class UnitLink {
 public:
  UnitLink(const std::filesystem::path& folder, const std::string& device) {
    static std::atomic<unsigned> counter{0};
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    path_ = folder / ("unit-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::filesystem::remove(path_, ec);
    std::filesystem::create_symlink(device, path_, ec);
    if (ec) {
      path_.clear();
    }
  }
  ~UnitLink() { Cut(); }
  UnitLink(const UnitLink&) = delete;
  UnitLink& operator=(const UnitLink&) = delete;

  // Empty when the link could not be made.
  const std::filesystem::path& Path() const { return path_; }

  void Cut() {
    std::error_code ec;
    if (!path_.empty()) {
      std::filesystem::remove(path_, ec);
    }
  }

 private:
  std::filesystem::path path_;
};

}  // namespace Halvo::Testing
