// SPDX-License-Identifier: LGPL-3.0-or-later
// Feeds arbitrary bytes to the CSP parser under both checksum options: an accepted package
// must build back to exactly the bytes it came from. The same bytes as the data part of a
// package that is built must parse back to the same command and data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "device/frames/CSPFrame.h"

namespace {

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

void ParseArbitrary(const std::uint8_t* data, std::size_t size, bool dataOnly) {
  TCSPFrame frame;
  frame.SetDataOnlyChecksum(dataOnly);
  if (frame.CSP_SetData(data, static_cast<int>(size)) != 0) {
    return;
  }
  const std::uint8_t* package = frame.GetCSPPackage();
  Check(package != nullptr && frame.GetCSPPackageLength() == static_cast<int>(size) &&
        std::memcmp(package, data, size) == 0);
}

void BuildAndParse(const std::uint8_t* data, std::size_t size, bool dataOnly) {
  if (size == 0) {
    return;
  }
  const int length = static_cast<int>(size - 1);
  TCSPFrame out;
  out.SetDataOnlyChecksum(dataOnly);
  Check(out.SetCSPData(data[0], data + 1, length) == 0);
  const std::uint8_t* package = out.GetCSPPackage();
  Check(package != nullptr);
  TCSPFrame in;
  in.SetDataOnlyChecksum(dataOnly);
  Check(in.CSP_SetData(package, out.GetCSPPackageLength()) == 0);
  Check(in.Command() == data[0] && in.DataLength() == length && in.Checksum() == out.Checksum());
  Check(length == 0 || std::memcmp(in.Data(), data + 1, static_cast<std::size_t>(length)) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0xFFFF) {
    return 0;
  }
  for (bool dataOnly : {false, true}) {
    ParseArbitrary(data, size, dataOnly);
    BuildAndParse(data, size, dataOnly);
  }
  return 0;
}
