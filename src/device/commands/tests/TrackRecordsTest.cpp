// SPDX-License-Identifier: LGPL-3.0-or-later
// Conversions of the unit's log records, built by hand from the unit's wire layouts.
// Fields of the packed records are read as values (unary +): a reference to one may be misaligned.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "device/commands/TrackHeader.h"
#include "device/commands/TrackPoints.h"
#include "device/commands/UnitSettings.h"

namespace {

using Item = std::array<std::uint8_t, R7Track::kLogItemSize>;

// One item as it travels: words big-endian, 32-bit values low-order word first.
Item WireItem(std::uint8_t flagsHigh, std::uint8_t flagsLow, std::uint8_t hour) {
  Item item{};
  item[0] = flagsHigh;
  item[1] = flagsLow;
  const std::uint8_t time[] = {9, 6, 14, hour, 12, 5};  // 2009-06-14 hh:12:05
  std::memcpy(&item[2], time, sizeof time);
  const std::uint8_t latitude[] = {0x01, 0x2C, 0x00, 0x1D};   // 1 900 844
  const std::uint8_t longitude[] = {0x00, 0x01, 0xFF, 0xFF};  // -65535
  std::memcpy(&item[10], latitude, 4);
  std::memcpy(&item[14], longitude, 4);
  item[18] = 0xFF;  // ItemShort18 = -2
  item[19] = 0xFE;
  item[22] = 0x01;  // ItemShort22 = 300
  item[23] = 0x2C;
  item[24] = 0xFF;  // ItemWord24 = 65534, unsigned
  item[25] = 0xFE;
  return item;
}

// Items are first turned to host order in place, one by one, then converted together with the hour
// offset.
std::vector<r7_track_point> Convert(std::vector<Item> items, int utcHours) {
  std::vector<std::uint8_t> host;
  for (Item& item : items) {
    R7Track::ItemToHostOrder(item.data());
    host.insert(host.end(), item.begin(), item.end());
  }
  std::vector<r7_track_point> points(items.size());
  R7Track::ItemsToTrackPoints(host.data(), items.size(), utcHours, points.data());
  return points;
}

TEST(TrackPoints, ConvertsTheMixedByteOrderOfAnItem) {
  // The year byte 9 comes out as 2009.
  const r7_track_point p = Convert({WireItem(0, 0, 7)}, 0)[0];
  EXPECT_EQ(+p.Year, 2009);
  EXPECT_EQ(+p.Month, 6);
  EXPECT_EQ(+p.Day, 14);
  EXPECT_EQ(+p.Hour, 7);
  EXPECT_EQ(+p.Minute, 12);
  EXPECT_EQ(+p.Second, 5);
  EXPECT_EQ(+p.Latitude, 1900844);  // 29 x 65536 + 300
  EXPECT_EQ(+p.Longitude, -65535);
  EXPECT_EQ(+p.ItemShort18, -2);
  EXPECT_EQ(+p.ItemShort22, 300);
  EXPECT_EQ(+p.ItemWord24, 65534);
}

TEST(TrackPoints, AnItemMarkedWithoutPositionRepeatsThePreviousPointWhole) {
  Item repeated = WireItem(0, R7Track::kRepeatPrevious, 8);
  repeated[10] = 0x7F;  // whatever the unit sends is ignored
  // Bit 7 of the flag word's high byte is another flag: that item keeps its own values.
  const Item otherFlag = WireItem(0x80, 0, 9);
  // With an offset of 1 hour, the first point shows hour 8; the marked item's own hour 8 would
  // give 9, yet it repeats hour 8 as an exact copy. The item with bit 7 of its high flag byte set
  // keeps its own hour, 9 + 1 = 10.
  const auto points = Convert({WireItem(0, 0, 7), repeated, otherFlag}, 1);
  EXPECT_EQ(0, std::memcmp(&points[0], &points[1], sizeof(r7_track_point)));
  EXPECT_EQ(+points[1].Hour, 8);
  EXPECT_EQ(+points[2].Hour, 10);
}

TEST(TrackPoints, TheFirstItemIsConvertedEvenWhenMarked) {
  // The first item has no previous point to copy, so its own bytes are used despite the mark.
  const auto points = Convert({WireItem(0, R7Track::kRepeatPrevious, 7)}, 0);
  EXPECT_EQ(+points[0].Hour, 7);
  EXPECT_EQ(+points[0].Latitude, 1900844);
}

TEST(TrackPoints, TheUtcOffsetMovesTheHourAloneInWholeHours) {
  struct Case {
    int quarters;
    int hour;
    int expected;
  };
  // Quarters become whole hours truncated toward zero (6 gives 1, -3 gives 0, -8 gives -2). The
  // hour is not wrapped, so 23 + 2 gives 25 and 0 - 2 gives -2.
  const Case cases[] = {{6, 10, 11}, {-6, 10, 9}, {8, 23, 25}, {3, 0, 0},
                        {-3, 0, 0},  {-8, 0, -2}, {0, 13, 13}};
  for (const Case& c : cases) {
    const auto point = Convert({WireItem(0, 0, static_cast<std::uint8_t>(c.hour))},
                               R7Track::UtcOffsetHours(c.quarters))[0];
    EXPECT_EQ(+point.Hour, c.expected) << "quarters " << c.quarters;
    EXPECT_EQ(+point.Day, 14) << "the day never changes";
  }
}

TEST(TrackPoints, ProgressRunsFromZeroTo100) {
  // 20 items in batches of 8, 8 and 4.
  EXPECT_EQ(R7Track::DownloadPercent(20, 20), 0);
  EXPECT_EQ(R7Track::DownloadPercent(12, 20), 40);
  EXPECT_EQ(R7Track::DownloadPercent(4, 20), 80);
  EXPECT_EQ(R7Track::DownloadPercent(0, 20), 100);
  // 100 - 1/3 x 100 = 66.7 is truncated, not 100 - 33.
  EXPECT_EQ(R7Track::DownloadPercent(1, 3), 66);
  // Nothing to load counts as complete, and 65534 of 65535 done still rounds down to 99.
  EXPECT_EQ(R7Track::DownloadPercent(0, 0), 100);
  EXPECT_EQ(R7Track::DownloadPercent(1, 65535), 99);
}

TEST(TrackHeader, CountsTheUsedEntriesOfTheIndexTable) {
  R7Track::IndexTable table{};
  // Zero entries are unused, so only 3 and 7 are counted.
  EXPECT_EQ(R7Track::CountLogs(table), 0);
  table[0] = 3;
  table[1] = 7;
  EXPECT_EQ(R7Track::CountLogs(table), 2);
  // The header addresses of slots 3 and 7 differ by 256 for four slots.
  EXPECT_EQ(R7Memory::LogHeaderAddress(3), 8576);
  EXPECT_EQ(R7Memory::LogHeaderAddress(7), 8832);
}

TEST(TrackHeader, FillsTheRecordFromHeaderAndInfo) {
  R7Track::LogHeader header{};
  const std::uint8_t start[] = {0xAA, 9, 6, 14, 7, 12, 5, 0xC8};
  // Bytes 1-6 hold the start time and byte 7 (0xC8) becomes LogByte7 = 200. The header's
  // multi-byte fields below are little-endian, unlike the items' words.
  std::memcpy(header.data(), start, sizeof start);
  header[8] = 0xFF, header[9] = 0xFF;    // LogWord8 zero-extended: 65535
  header[10] = 0x34, header[11] = 0x12;  // LogWord10 0x1234, little-endian
  header[14] = 0x10, header[15] = 0x0E;  // LogLong14 3600
  header[18] = 0x9C, header[19] = 0xFF;  // LogShort18 -100
  header[20] = 0x0A;                     // LogShort20 10
  header[24] = 1;                        // memory points
  header[25] = 0xFE, header[26] = 0xFF;  // LogShort25 -2
  header[27] = 0x00, header[28] = 0x80;  // LogWord27 0x8000
  header[29] = 0x40, header[30] = 0x42, header[31] = 0x0F, header[32] = 0x00;  // 1 000 000
  // In the log info answer, the item count 300 is a big-endian word at bytes 22-23 and the first
  // item 4 is at bytes 24-25.
  std::uint8_t answer[26] = {0, 1};
  answer[22] = 0x01, answer[23] = 0x2C;  // 300 items
  answer[25] = 4;                        // from item 4
  R7Track::LogInfo info;
  ASSERT_TRUE(R7Track::DecodeLogInfo(answer, sizeof answer, info));
  EXPECT_EQ(info.ItemCount(), 300);
  EXPECT_EQ(info.FirstItem(), 4);

  r7_track_header record{};
  R7Track::FillTrackHeader(header, info, record);
  EXPECT_EQ(+record.Year, 2009);
  EXPECT_EQ(+record.Month, 6);
  EXPECT_EQ(+record.Day, 14);
  EXPECT_EQ(+record.Hour, 7);
  EXPECT_EQ(+record.Minute, 12);
  EXPECT_EQ(+record.Second, 5);
  // The point count comes from the log info answer, not from the header.
  EXPECT_EQ(+record.PointCount, 300);
  EXPECT_EQ(+record.LogByte7, 200);
  EXPECT_EQ(+record.LogWord8, 65535);
  EXPECT_EQ(+record.LogWord10, 0x1234);
  EXPECT_EQ(+record.LogLong14, 3600);
  EXPECT_EQ(+record.LogShort18, -100);
  EXPECT_EQ(+record.LogShort20, 10);
  EXPECT_EQ(+record.MemPointCount, 1);
  EXPECT_EQ(+record.LogShort25, -2);
  EXPECT_EQ(+record.LogWord27, 0x8000);
  EXPECT_EQ(+record.LogLong29, 1000000u);
}

TEST(TrackHeader, AShortLogInfoIsRefused) {
  const std::uint8_t answer[24] = {};
  R7Track::LogInfo info;
  // A log info answer needs at least 26 bytes, and a null answer is refused whatever its length.
  EXPECT_FALSE(R7Track::DecodeLogInfo(answer, sizeof answer, info));
  EXPECT_FALSE(R7Track::DecodeLogInfo(nullptr, 26, info));
}

TEST(UnitSettings, TakesFifteenSignExtendedBytesInTheRecordsOrder) {
  R7Settings::Blocks blocks;
  for (std::size_t i = 0; i < blocks.First.size(); ++i) {
    blocks.First[i] = static_cast<std::uint8_t>(6 + i);  // the byte at address a reads a
  }
  for (std::size_t i = 0; i < blocks.Second.size(); ++i) {
    // Second holds the bytes of addresses 70 and up.
    blocks.Second[i] = static_cast<std::uint8_t>(70 + i);
  }
  // 0xFA read as a signed byte is -6.
  blocks.Second[78 - 70] = 0xFA;  // -6 quarters
  // Address 16 holds 0x80, which sign-extends to -128.
  blocks.First[16 - 6] = 0x80;
  r7_settings settings{};
  R7Settings::FillSettings(blocks, settings);
  // The record's order is address 6, the UTC offset at 78, then 7, 73-76, 8-11, 13-15 and 16, each
  // widened to 32 bits; addresses 12 and 72 are not taken.
  const std::int32_t expected[] = {6, -6, 7, 73, 74, 75, 76, 8, 9, 10, 11, 13, 14, 15, -128};
  // The comparison relies on the record starting with these fifteen 32-bit fields back to back.
  EXPECT_EQ(0, std::memcmp(&settings, expected, sizeof expected));
  EXPECT_EQ(+settings.UtcOffsetQuarters, -6);
}

}  // namespace
