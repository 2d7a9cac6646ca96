// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <cstddef>

namespace Halvo::Communication {

// A byte channel: what every port offers to the transactions above it.
class IChannel {
 public:
  virtual ~IChannel() = default;

  // Writes count bytes; true when all of them went out.
  virtual bool write(const unsigned char* data, std::size_t count) = 0;
  // Reads up to count bytes within timeoutMs for the whole call; returns how many came.
  virtual std::size_t read(unsigned char* dest, std::size_t count, unsigned long timeoutMs) = 0;
  // Applies the stored settings again to an open channel; the arguments are not used.
  virtual bool reapply(const unsigned char* data, std::size_t count) = 0;
};

}  // namespace Halvo::Communication
