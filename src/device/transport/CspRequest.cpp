// SPDX-License-Identifier: LGPL-3.0-or-later
#include "device/transport/CspRequest.h"

#include <algorithm>

namespace CspRequest {

// An address up to 0xFFFF gives two bytes. For example, 0x1234 gives 12 34 with msbFirst, or 34 12
// without it.
std::vector<std::uint8_t> AddressBytes(std::uint32_t address, bool msbFirst) {
  const auto b0 = static_cast<std::uint8_t>(address);
  const auto b1 = static_cast<std::uint8_t>(address >> 8);
  const auto b2 = static_cast<std::uint8_t>(address >> 16);
  const auto b3 = static_cast<std::uint8_t>(address >> 24);
  std::vector<std::uint8_t> bytes;
  // Decided on the whole upper word: an address with only its top byte set must not be
  // cut down to its lower 16 bits.
  if (address > 0xFFFF) {
    bytes = {b2, b3};
  }
  if (msbFirst) {
    bytes.insert(bytes.end(), {b1, b0});
  } else {
    bytes.insert(bytes.end(), {b0, b1});
  }
  return bytes;
}

// Examples: ChunkSize(0, 30) clamps the limit to 1 and returns 1. ChunkSize(300, 400) returns 255.
// ChunkSize(100, 40) returns 40.
int ChunkSize(int limit, int remaining) {
  return std::min(std::clamp(limit, 1, kMaxChunk), remaining);
}

// Example with half duplex and chunk 4 at address 30000: extra becomes 10, skip becomes 10, and
// the request starts at 29990 with count byte 14. At address 100, skip stays 0, so the dummy bytes
// follow the wanted ones.
ReadChunk PlanRead(std::uint32_t address, int chunk, bool msbFirst, bool halfDuplex) {
  ReadChunk plan;
  if (halfDuplex && chunk < kHalfDuplexMinimum) {
    plan.extra = kDummyBytes;
    if (address > kDummyBeforeAbove) {
      plan.skip = kDummyBytes;
      address -= kDummyBytes;
    }
  }
  plan.parameter = AddressBytes(address, msbFirst);
  // The read command is chosen from the adjusted address, before the count byte is appended.
  plan.command = plan.parameter.size() == 2 ? kRead16 : kRead32;
  plan.parameter.push_back(static_cast<std::uint8_t>(chunk + plan.extra));
  return plan;
}

// The bytes pointer must hold chunk bytes. addressLength records how many parameter bytes come
// before the count byte.
WriteChunk PlanWrite(std::uint32_t address, const std::uint8_t* bytes, int chunk, bool msbFirst) {
  WriteChunk plan;
  plan.parameter = AddressBytes(address, msbFirst);
  plan.addressLength = static_cast<int>(plan.parameter.size());
  plan.command = plan.addressLength == 2 ? kWrite16 : kWrite32;
  plan.parameter.push_back(static_cast<std::uint8_t>(chunk));
  plan.parameter.insert(plan.parameter.end(), bytes, bytes + chunk);
  return plan;
}

}  // namespace CspRequest
