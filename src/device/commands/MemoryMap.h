// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

// Where the R7 unit keeps what the library reads and writes with CSP memory packages, and
// the iTalk commands that fetch or change the rest.
namespace R7Memory {

// The sizes pair with the address just before them. The three settings blocks span 6–19, 70–79 and
// 108–121.
inline constexpr int kSettingsBlock1 = 6;
inline constexpr int kSettingsBlock1Size = 14;
inline constexpr int kPresenceProbe = 10;
inline constexpr int kModel = 23;
inline constexpr int kSettingsBlock2 = 70;
inline constexpr int kSettingsBlock2Size = 10;
inline constexpr int kSerialNumber = 104;
inline constexpr int kSerialNumberSize = 4;
inline constexpr int kSettingsBlock3 = 108;
inline constexpr int kSettingsBlock3Size = 14;
inline constexpr int kCompactionFlag = 147;
inline constexpr int kCompactionDone = 0;
inline constexpr int kActiveRoute = 1712;
inline constexpr int kMemPointCount = 3358;
// Up to 200 points of 24 bytes fill 3360–8159, with their count at 3358 just before them and the
// log headers starting later.
inline constexpr int kMemPoints = 3360;
inline constexpr int kMemPointSize = 24;
inline constexpr int kMaxMemPoints = 200;
// Header slots are 64 apart, of which 34 are used. kLogIndexTable, at 8421, lies between slot 0's
// used bytes (ending at 8417) and slot 1 (at 8448).
inline constexpr int kLogHeaders = 8384;
inline constexpr int kLogHeaderStride = 64;
inline constexpr int kLogHeaderSize = 34;
inline constexpr int kLogIndexTable = 8421;
inline constexpr int kMaxLogs = 25;

// For example, slot 2 is at 8384 + 128 = 8512. The slot is not checked against kMaxLogs.
constexpr int LogHeaderAddress(int slot) {
  return kLogHeaders + kLogHeaderStride * slot;
}

}  // namespace R7Memory

namespace R7Command {

// One-byte command codes sent with iTalk.
inline constexpr std::uint8_t kGetWaypointList = 0x21;
inline constexpr std::uint8_t kGetRouteList = 0x22;
inline constexpr std::uint8_t kGetWaypoint = 0x23;
inline constexpr std::uint8_t kGetRouteInfo = 0x24;
inline constexpr std::uint8_t kDeleteRoute = 0x26;
inline constexpr std::uint8_t kDeleteWaypoint = 0x27;
inline constexpr std::uint8_t kSetWaypoint = 0x29;
inline constexpr std::uint8_t kSetWaypointToRoute = 0x2A;
inline constexpr std::uint8_t kAddRoute = 0x2B;
inline constexpr std::uint8_t kCompactGDB = 0x2C;
inline constexpr std::uint8_t kGetLogInfo = 0x42;
inline constexpr std::uint8_t kGetLogItems8 = 0x47;

}  // namespace R7Command
