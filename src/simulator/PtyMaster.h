#pragma once

#include <memory>
#include <string>

namespace Halvo::Simulator {

// The unit's end of a pseudo-terminal. The other end (DevicePath) is what the host opens as
// its serial port; it starts in raw mode so that nothing is echoed or translated even
// before the host configures it. Closing the master is the line going dead for the host.
class PtyMaster {
 public:
  // Opens a new pseudo-terminal; null with the reason in `error` when that fails.
  static std::unique_ptr<PtyMaster> Open(std::string& error);
  ~PtyMaster();
  PtyMaster(const PtyMaster&) = delete;
  PtyMaster& operator=(const PtyMaster&) = delete;

  int Fd() const { return fd_; }
  const std::string& DevicePath() const { return path_; }
  bool IsOpen() const { return fd_ >= 0; }
  void Close();

 private:
  PtyMaster(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

  int fd_;
  std::string path_;
};

// An eventfd that wakes a poll(); owned and closed by this object.
class WakeUp {
 public:
  WakeUp();
  ~WakeUp();
  WakeUp(const WakeUp&) = delete;
  WakeUp& operator=(const WakeUp&) = delete;

  bool Valid() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  void Signal();
  bool Signalled() const;

 private:
  int fd_;
};

}  // namespace Halvo::Simulator
