// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Halvo::Simulator {

// Where the unit keeps what the host reads and writes with CSP memory packages.
namespace MemoryMap {
inline constexpr std::uint32_t kSettingsBlock1 = 6;  // 14 bytes
inline constexpr std::size_t kSettingsBlock1Size = 14;
inline constexpr std::uint32_t kPresenceProbe = 10;
inline constexpr std::uint32_t kModel = 23;
inline constexpr std::uint32_t kSettingsBlock2 = 70;  // 10 bytes
inline constexpr std::size_t kSettingsBlock2Size = 10;
inline constexpr std::uint32_t kUtcOffsetQuarters = 78;
inline constexpr std::uint32_t kSerialNumber = 104;    // 4 bytes
inline constexpr std::uint32_t kSettingsBlock3 = 108;  // 14 bytes
inline constexpr std::size_t kSettingsBlock3Size = 14;
inline constexpr std::uint32_t kCompactionRequest = 147;
inline constexpr std::uint32_t kActiveRoute = 1712;
inline constexpr std::uint32_t kMemPointCount = 3358;
inline constexpr std::uint32_t kMemPoints = 3360;
inline constexpr std::size_t kMemPointSize = 24;
inline constexpr std::size_t kMaxMemPoints = 200;
inline constexpr std::uint32_t kLogHeaders = 8384;  // + 64 x slot
inline constexpr std::uint32_t kLogHeaderStride = 64;
inline constexpr std::size_t kLogHeaderSize = 34;
inline constexpr std::uint32_t kLogIndexTable = 8421;
inline constexpr std::size_t kMaxLogs = 25;

constexpr std::uint32_t LogHeaderAddress(unsigned slot) {
  return kLogHeaders + kLogHeaderStride * slot;
}
}  // namespace MemoryMap

// The unit's memory as the CSP packages see it: a flat byte array. Addresses beyond it
// are refused rather than wrapped, so a host bug shows up as a failed read.
class UnitMemory {
 public:
  static constexpr std::uint32_t kSize = 0x40000;

  UnitMemory() : bytes_(kSize, 0) {}

  bool Contains(std::uint32_t address, std::size_t count) const {
    return address <= kSize && count <= kSize - address;
  }
  bool Read(std::uint32_t address, std::size_t count, std::vector<std::uint8_t>& out) const;
  bool Write(std::uint32_t address, const std::uint8_t* data, std::size_t count);
  bool Write(std::uint32_t address, const std::vector<std::uint8_t>& data) {
    return Write(address, data.data(), data.size());
  }
  // Single bytes; Byte() returns 0 outside the memory.
  std::uint8_t Byte(std::uint32_t address) const;
  bool SetByte(std::uint32_t address, std::uint8_t value) { return Write(address, &value, 1); }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace Halvo::Simulator
