// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/UniqueFd.h"

namespace Halvo::Testing {

using Bytes = std::vector<std::uint8_t>;

// The host's end of the line in tests: the pseudo-terminal opened as a raw serial port.
class PtyClient {
 public:
  explicit PtyClient(const std::string& path);

  bool IsOpen() const { return fd_.valid(); }
  bool Send(const Bytes& bytes);
  // Reads until `count` bytes came or the time-out passed; returns what came.
  Bytes Receive(std::size_t count, std::chrono::milliseconds timeout);
  // Reads whatever arrives until the line stays quiet for `quiet`.
  Bytes ReceiveUntilQuiet(std::chrono::milliseconds quiet);
  // True when the other end has gone (the unit hung up).
  bool HungUp(std::chrono::milliseconds timeout);

 private:
  Platform::UniqueFd fd_;
};

// Hex text of bytes, "3C 2A 00 ...", for readable failure messages.
std::string Hex(const Bytes& bytes);

}  // namespace Halvo::Testing
