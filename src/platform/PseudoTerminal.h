// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

#include "platform/UniqueFd.h"

namespace Halvo::Platform {

// A pseudo-terminal: its master side, owned and non-blocking, and the path of its other end,
// which a serial program opens as its port. Closing the master is the line going dead for
// that program.
class PseudoTerminal {
 public:
  // How the other end starts. A simulated unit wants it raw, so that nothing is echoed or
  // translated even before the host configures it; a port's own tests want it as the system
  // makes it, so that only the port can have made it raw.
  enum class Line { AsMade, Raw };

  // A new pseudo-terminal; none, with the reason in `error`, when that fails.
  static std::optional<PseudoTerminal> Open(Line line, std::string& error);

  int Fd() const { return fd_.get(); }
  const std::string& DevicePath() const { return path_; }
  bool IsOpen() const { return fd_.valid(); }
  void Close() { fd_.reset(); }
  // Hands the master side over, for a caller that reads it like any other descriptor; this
  // object is closed afterwards.
  UniqueFd TakeFd() { return std::move(fd_); }

 private:
  PseudoTerminal(UniqueFd fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {}

  UniqueFd fd_;
  std::string path_;
};

}  // namespace Halvo::Platform
