// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

// The data parts of CSP memory requests. A request names its address in two bytes when the
// address fits in 16 bits and in four otherwise, then one count byte; the unit answers a
// read with the request's parameter followed by the memory bytes.
namespace CspRequest {

inline constexpr std::uint8_t kRead16 = 0x05;
inline constexpr std::uint8_t kRead32 = 0x15;
inline constexpr std::uint8_t kWrite16 = 0x06;
inline constexpr std::uint8_t kWrite32 = 0x16;

// The count travels in one byte, so no chunk may ask for more.
inline constexpr int kMaxChunk = 255;
// A half-duplex line needs at least this many answer bytes; shorter reads ask for
// kDummyBytes more and drop them.
inline constexpr int kHalfDuplexMinimum = 10;
inline constexpr int kDummyBytes = 10;
// Above this address the dummy bytes are read before the wanted ones rather than after.
inline constexpr std::uint32_t kDummyBeforeAbove = 20000;

// Address bytes: the lower 16-bit word as [b1, b0] most significant first or [b0, b1]
// otherwise; an address above 16 bits puts its upper word in front, always as [b2, b3]
// (0x12345 goes out as 01 00 23 45, or 01 00 45 23).
std::vector<std::uint8_t> AddressBytes(std::uint32_t address, bool msbFirst);

// The size of the next chunk: the per-request limit (kept within 1..kMaxChunk so that a
// mistaken limit can neither loop forever nor overflow the count byte) or what is left.
int ChunkSize(int limit, int remaining);

// One read request of a chunk.
struct ReadChunk {
  std::uint8_t command = kRead16;
  std::vector<std::uint8_t> parameter;  // address bytes, then the count byte
  int skip = 0;                         // answer bytes to drop before the wanted ones
  int extra = 0;                        // bytes asked for beyond the wanted ones
};
ReadChunk PlanRead(std::uint32_t address, int chunk, bool msbFirst, bool halfDuplex);

// One write request of a chunk: address bytes, count byte, then the bytes.
struct WriteChunk {
  std::uint8_t command = kWrite16;
  std::vector<std::uint8_t> parameter;
  int addressLength = 2;
};
WriteChunk PlanWrite(std::uint32_t address, const std::uint8_t* bytes, int chunk, bool msbFirst);

}  // namespace CspRequest
