// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

// The unit keeps its records as 16-bit words and sends each word big-endian over iTalk. A
// 32-bit value is two such words, the low-order word first; a text field is a run of words,
// so its characters arrive exchanged in pairs. Host-order records are little-endian.
namespace R7Wire {

inline std::uint16_t Word(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

inline void PutWord(std::uint8_t* p, std::uint16_t value) {
  p[0] = static_cast<std::uint8_t>(value >> 8);
  p[1] = static_cast<std::uint8_t>(value & 0xFF);
}

inline std::uint32_t Long(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(Word(p)) | static_cast<std::uint32_t>(Word(p + 2)) << 16;
}

inline void PutLong(std::uint8_t* p, std::uint32_t value) {
  PutWord(p, static_cast<std::uint16_t>(value & 0xFFFF));
  PutWord(p + 2, static_cast<std::uint16_t>(value >> 16));
}

inline std::uint16_t HostWord(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

inline std::uint32_t HostLong(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(HostWord(p)) | static_cast<std::uint32_t>(HostWord(p + 2))
                                                       << 16;
}

inline void PutHostLong(std::uint8_t* p, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    p[i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

// Exchanges the two bytes of `words` consecutive words starting at `data`.
inline void SwapWords(std::uint8_t* data, std::size_t words) {
  for (std::size_t i = 0; i < words; ++i) {
    const std::uint8_t high = data[2 * i];
    data[2 * i] = data[2 * i + 1];
    data[2 * i + 1] = high;
  }
}

// A 32-bit wire value (low-order word first, each word big-endian) rewritten in host order.
inline void LongToHostOrder(std::uint8_t* p) {
  PutHostLong(p, Long(p));
}

}  // namespace R7Wire
