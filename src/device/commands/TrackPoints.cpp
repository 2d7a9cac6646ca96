// SPDX-License-Identifier: LGPL-3.0-or-later
#include "device/commands/TrackPoints.h"

#include <cstring>

#include "device/commands/WireOrder.h"

namespace R7Track {

namespace {

// Word offsets of an item; the two 32-bit positions at 10 and 14 are converted apart.
constexpr int kItemWords[] = {0, 8, 18, 20, 22, 24, 26, 28};
constexpr int kLatitude = 10;
constexpr int kLongitude = 14;

// Year, day and minute are sign-extended while the other bytes are not. The hour gets utcHours
// with no wrap: 23 + 2 gives 25.
void ItemToPoint(const std::uint8_t* item, int utcHours, r7_track_point& point) {
  point.Year = static_cast<std::int8_t>(item[2]) + 2000;
  point.Month = item[3];
  point.Day = static_cast<std::int8_t>(item[4]);
  point.Hour = item[5] + utcHours;
  point.Minute = static_cast<std::int8_t>(item[6]);
  point.Second = item[7];
  point.Latitude = static_cast<std::int32_t>(R7Wire::HostLong(item + kLatitude));
  point.Longitude = static_cast<std::int32_t>(R7Wire::HostLong(item + kLongitude));
  point.ItemShort18 = static_cast<std::int16_t>(R7Wire::HostWord(item + 18));
  point.ItemShort22 = static_cast<std::int16_t>(R7Wire::HostWord(item + 22));
  point.ItemWord24 = R7Wire::HostWord(item + 24);
}

}  // namespace

// Only the listed words are swapped; bytes 2 to 7 stay as they came, because ItemToPoint reads
// them one by one. The two positions are rewritten as whole 32-bit values.
void ItemToHostOrder(std::uint8_t* item) {
  for (const int offset : kItemWords) {
    R7Wire::SwapWords(item + offset, 1);
  }
  R7Wire::LongToHostOrder(item + kLatitude);
  R7Wire::LongToHostOrder(item + kLongitude);
}

// Integer division truncates toward zero: 22 quarters give 5 and -22 give -5.
int UtcOffsetHours(int quarters) {
  return quarters / 4;
}

// points must have room for count records. The first item never copies, since it has no
// predecessor, so a flagged first item is still decoded in full.
void ItemsToTrackPoints(const std::uint8_t* items, std::size_t count, int utcHours,
                        r7_track_point* points) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* item = items + i * kLogItemSize;
    if (i > 0 && (item[0] & kRepeatPrevious) != 0) {
      std::memcpy(&points[i], &points[i - 1], sizeof(r7_track_point));
    } else {
      ItemToPoint(item, utcHours, points[i]);
    }
  }
}

// The product is taken in 64 bits so that (count - remaining) × 100 cannot overflow, and the
// division rounds down: 1 of 3 done gives 33.
int DownloadPercent(std::size_t remaining, std::size_t count) {
  if (count == 0) {
    return 100;
  }
  const auto done = static_cast<unsigned long long>(count - remaining) * 100;
  return static_cast<int>(done / count);
}

}  // namespace R7Track
