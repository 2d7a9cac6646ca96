// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

#include "device/commands/MemoryMap.h"
#include "device/r7.h"

// What the unit knows about one log without its points: the index table of used slots, the
// header as it lies in memory, and the item summary the unit answers to command 0x42.
namespace R7Track {

using IndexTable = std::array<std::uint8_t, R7Memory::kMaxLogs>;
using LogHeader = std::array<std::uint8_t, R7Memory::kLogHeaderSize>;

inline constexpr int kLogIdOffset = 22;
inline constexpr int kMemPointMarkerOffset = 24;
inline constexpr int kSlotOffset = 33;

// The 13 words of a log info answer, in host order.
struct LogInfo {
  static constexpr int kWireSize = 26;
  std::array<std::uint16_t, 13> Words{};

  std::uint16_t ItemCount() const { return Words[11]; }
  std::uint16_t FirstItem() const { return Words[12]; }
};

// False when the answer is not a whole log info.
bool DecodeLogInfo(const std::uint8_t* answer, int length, LogInfo& info);

// Logs are stored in the first entries of the table; unused entries are 0.
int CountLogs(const IndexTable& table);

void FillTrackHeader(const LogHeader& header, const LogInfo& info, r7_track_header& record);

}  // namespace R7Track
