// Feeds arbitrary bytes to the CSP parser under both checksum options; an accepted package
// must build back to exactly the bytes it came from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "device/frames/CSPFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0x20000) {
    return 0;
  }
  const int count = static_cast<int>(size);
  for (bool dataOnly : {false, true}) {
    TCSPFrame frame;
    frame.SetDataOnlyChecksum(dataOnly);
    if (frame.CSP_SetData(data, count) != 0) {
      continue;
    }
    const std::uint8_t* package = frame.GetCSPPackage();
    if (package == nullptr || frame.GetCSPPackageLength() != count ||
        std::memcmp(package, data, size) != 0) {
      std::abort();
    }
  }
  return 0;
}
