// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <string>

#include "platform/UniqueFd.h"
#include "testing/PtyEnd.h"

namespace Halvo::Testing {

// The host's end of the line in tests: the pseudo-terminal opened as a raw serial port.
class PtyClient : public PtyEnd {
 public:
  explicit PtyClient(const std::string& path);

  bool IsOpen() const { return fd_.valid(); }
  // True when the other end has gone (the unit hung up).
  bool HungUp(std::chrono::milliseconds timeout);

 private:
  int Descriptor() const override { return fd_.get(); }

  Platform::UniqueFd fd_;
};

// Hex text of bytes, "3C 2A 00 ...", for readable failure messages.
std::string Hex(const Bytes& bytes);

}  // namespace Halvo::Testing
