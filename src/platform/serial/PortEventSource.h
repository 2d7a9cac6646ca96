#pragma once

#include <string>
#include <vector>

namespace Halvo::Communication {

// Tells when device nodes appear. Its descriptor becomes readable when news waits; Take()
// reads all of it without blocking.
class PortEventSource {
 public:
  virtual ~PortEventSource() = default;
  virtual int Descriptor() const = 0;
  // The paths of the nodes that appeared since the last call, unchecked: they may be gone
  // already, or not be serial ports at all.
  virtual std::vector<std::string> Take() = 0;
};

}  // namespace Halvo::Communication
