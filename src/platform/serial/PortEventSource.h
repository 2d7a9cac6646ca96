// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace Halvo::Communication {

// A device node that appeared or went, unchecked: it may be gone again already, or not be a
// serial port at all.
struct PortEvent {
  std::string path;
  bool appeared = true;  // false: removed
};

// Tells when device nodes appear and go. Its descriptor becomes readable when news waits;
// Take() reads all of it without blocking.
class PortEventSource {
 public:
  virtual ~PortEventSource() = default;
  virtual int Descriptor() const = 0;
  // What happened since the last call, in order.
  virtual std::vector<PortEvent> Take() = 0;
};

}  // namespace Halvo::Communication
