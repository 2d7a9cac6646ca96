// SPDX-License-Identifier: LGPL-3.0-or-later
#include "device/commands/TrackHeader.h"

#include <algorithm>

#include "device/commands/WireOrder.h"

namespace R7Track {

// The 13 words are read big-endian. A null or short answer leaves info untouched, and bytes past
// 26 are ignored.
bool DecodeLogInfo(const std::uint8_t* answer, int length, LogInfo& info) {
  if (answer == nullptr || length < LogInfo::kWireSize) {
    return false;
  }
  for (std::size_t i = 0; i < info.Words.size(); ++i) {
    info.Words[i] = R7Wire::Word(answer + 2 * i);
  }
  return true;
}

// Counts every non-zero entry anywhere in the table, not only a leading run.
int CountLogs(const IndexTable& table) {
  return static_cast<int>(std::count_if(table.begin(), table.end(), [](auto e) { return e != 0; }));
}

// Unlike LogInfo, the header is read in host order through HostWord and HostLong, byte by byte, so
// the odd offsets 25, 27 and 29 need no alignment. Byte 1 counts years after 2000, and byte 24
// gives the memory-point count.
void FillTrackHeader(const LogHeader& h, const LogInfo& info, r7_track_header& record) {
  const auto word = [&h](int offset) { return R7Wire::HostWord(&h[offset]); };
  const auto signedWord = [&](int offset) { return static_cast<std::int16_t>(word(offset)); };
  record.Year = h[1] + 2000;
  record.Month = h[2];
  record.Day = h[3];
  record.Hour = h[4];
  record.Minute = h[5];
  record.Second = h[6];
  record.PointCount = info.ItemCount();
  record.LogByte7 = h[7];
  record.LogWord8 = word(8);
  record.LogWord10 = word(10);
  record.LogWord12 = word(12);
  record.LogLong14 = static_cast<std::int32_t>(R7Wire::HostLong(&h[14]));
  record.LogShort18 = signedWord(18);
  record.LogShort20 = signedWord(20);
  record.MemPointCount = h[kMemPointMarkerOffset];
  record.LogShort25 = signedWord(25);
  record.LogWord27 = word(27);
  record.LogLong29 = R7Wire::HostLong(&h[29]);
}

}  // namespace R7Track
