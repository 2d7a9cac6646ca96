// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>

#include "platform/UniqueFd.h"

namespace Halvo::Simulator {

// The unit's end of a pseudo-terminal. The other end (DevicePath) is what the host opens as
// its serial port; it starts in raw mode so that nothing is echoed or translated even
// before the host configures it. Closing the master is the line going dead for the host.
class PtyMaster {
 public:
  // Opens a new pseudo-terminal; null with the reason in `error` when that fails.
  static std::unique_ptr<PtyMaster> Open(std::string& error);

  int Fd() const { return fd_.get(); }
  const std::string& DevicePath() const { return path_; }
  bool IsOpen() const { return fd_.valid(); }
  void Close() { fd_.reset(); }

 private:
  PtyMaster(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

  Platform::UniqueFd fd_;
  std::string path_;
};

// An eventfd that wakes a poll(); owned and closed by this object.
class WakeUp {
 public:
  WakeUp();

  bool Valid() const { return fd_.valid(); }
  int Fd() const { return fd_.get(); }
  void Signal();
  bool Signalled() const;

 private:
  Platform::UniqueFd fd_;
};

}  // namespace Halvo::Simulator
