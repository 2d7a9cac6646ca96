// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

#include "device/r7.h"

// The points ("items") of a log as the unit sends them with command 0x47, and their turning
// into the track point records of the library's interface.
namespace R7Track {

inline constexpr int kLogItemSize = 30;
inline constexpr int kItemsPerBatch = 8;
// Answer of one batch: two unused bytes, the item count, then the items.
inline constexpr int kItemsAnswerHeader = 4;
inline constexpr int kItemsAnswerSize = kItemsAnswerHeader + kItemsPerBatch * kLogItemSize;
// Bit 7 of the first host-order byte: the item has no position of its own.
inline constexpr std::uint8_t kRepeatPrevious = 0x80;

// Rewrites one item from wire order into host order, in place.
void ItemToHostOrder(std::uint8_t* item);

// Whole hours of the unit's time-zone setting; the minutes of the offset are dropped.
int UtcOffsetHours(int quarters);

// Fills `count` point records from host-order items. The offset is added to the hour alone:
// the day is not changed, so an hour may fall outside 0..23 (callers rely on the raw value).
void ItemsToTrackPoints(const std::uint8_t* items, std::size_t count, int utcHours,
                        r7_track_point* points);

// Progress of a download with `remaining` of `count` items still to fetch: 0 .. 100.
int DownloadPercent(std::size_t remaining, std::size_t count);

}  // namespace R7Track
