// SPDX-License-Identifier: LGPL-3.0-or-later
// Logs through the loaded library: count, headers and points.
// Fields of the packed records are read as values (unary +): a reference to one may be misaligned.
#include <cstring>
#include <vector>

#include "device/commands/MemoryMap.h"
#include "device/commands/WireOrder.h"
#include "device/library/tests/LibraryFixture.h"

// The public header's limits are the unit's: its log table, and a point count of 16 bits.
static_assert(R7_MAX_TRACKS == R7Memory::kMaxLogs);
static_assert(R7_MAX_TRACK_POINTS == 0xFFFF);

namespace R7Testing {
namespace {

constexpr std::uint32_t kUtcOffsetAddress = 78;

std::vector<r7_track_point> Sentinels(std::size_t count) {
  std::vector<r7_track_point> points(count);
  std::memset(points.data(), 0xAB, count * sizeof(r7_track_point));
  return points;
}

bool Untouched(const std::vector<r7_track_point>& points) {
  return std::memcmp(points.data(), Sentinels(points.size()).data(),
                     points.size() * sizeof(r7_track_point)) == 0;
}

bool SamePoint(const r7_track_point& a, const r7_track_point& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST_F(LibraryTest, CountsTheLogsOfTheIndexTableGapsAside) {
  EXPECT_EQ(lib.GetTrackCount(), 3);
}

TEST_F(LibraryTest, ReadsTheHeadersOfTheLogsInTableOrder) {
  r7_track_header morning{}, evening{}, empty{};
  ASSERT_EQ(lib.GetTrackHeader(1, &morning), 0);
  ASSERT_EQ(lib.GetTrackHeader(2, &evening), 0);
  ASSERT_EQ(lib.GetTrackHeader(4, &empty), 0);  // the entry after the gap
  EXPECT_EQ(+morning.Year, 2009);
  EXPECT_EQ(+morning.Month, 6);
  EXPECT_EQ(+morning.Day, 14);
  EXPECT_EQ(+morning.Hour, 7);
  EXPECT_EQ(+morning.Minute, 0);
  EXPECT_EQ(+morning.Second, 5);
  EXPECT_EQ(+morning.PointCount, 20);
  EXPECT_EQ(+morning.LogLong14, 3600);
  EXPECT_EQ(+morning.LogLong29, 12345u);
  EXPECT_EQ(+morning.LogShort20, -12);
  EXPECT_EQ(+morning.MemPointCount, 0);
  EXPECT_EQ(+evening.Hour, 23);
  EXPECT_EQ(+evening.PointCount, 3);
  EXPECT_NE(+evening.MemPointCount, 0);
  EXPECT_EQ(+empty.Year, 2010);
  EXPECT_EQ(+empty.PointCount, 0);
}

TEST_F(LibraryTest, AnUnusedTableEntryReadsTheHeaderAreaOfSlotZero) {
  // The unit knows no log with the id found there.
  r7_track_header header{};
  EXPECT_EQ(lib.GetTrackHeader(3, &header), -1);
}

TEST_F(LibraryTest, ATableEntryAbove25FailsTheHeaderReadWithOneLineOnStandardError) {
  constexpr std::uint32_t kIndexTable = 8421;
  SetUnitByte(kIndexTable, 26);
  r7_track_header header{};
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(lib.GetTrackHeader(1, &header), -1);
  const std::string reported = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(reported.find("slot 26"), std::string::npos) << reported;
  EXPECT_EQ(reported.find('\n'), reported.size() - 1) << reported;
}

TEST_F(LibraryTest, TrackNumbersOutside1To25AreRejectedWithoutAsking) {
  ASSERT_EQ(lib.SearchOnPorts(), kUnitPort);
  const unsigned before = Requests();
  r7_track_header header{};
  auto points = Sentinels(4);
  for (int track : {0, -1, 26, 1000}) {
    EXPECT_EQ(lib.GetTrackHeader(track, &header), -1) << track;
    EXPECT_EQ(lib.GetTrackPoints(track, points.data()), -1) << track;
  }
  EXPECT_EQ(Requests(), before);
  EXPECT_TRUE(Untouched(points));
  EXPECT_EQ(lib.GetTrackHeader(1, nullptr), -1);
}

TEST_F(LibraryTest, DownloadsTheItemsInBatchesOfEightWithProgress) {
  TProgressRecorder progress;
  lib.SetCallBack(&progress);
  auto points = Sentinels(20);
  ASSERT_EQ(lib.GetTrackPoints(1, points.data()), 0);
  EXPECT_EQ(progress.Reports, (std::vector<int>{0, 40, 80, 100}));
  for (int i = 0; i < 20; ++i) {
    if (i == 5) {
      continue;
    }
    const r7_track_point& p = points[static_cast<std::size_t>(i)];
    EXPECT_EQ(+p.Latitude, 1900844 + i) << i;
    EXPECT_EQ(+p.Longitude, 85000000 - i) << i;
    EXPECT_EQ(+p.Minute, i);
    EXPECT_EQ(+p.Hour, 7);
    EXPECT_EQ(+p.Year, 2009);
    EXPECT_EQ(+p.ItemShort18, -12 + i);
    EXPECT_EQ(+p.ItemShort22, 300 + i);
    EXPECT_EQ(+p.ItemWord24, 65000 + i);
  }
  // The item without a position of its own repeats the one before, its time included.
  EXPECT_TRUE(SamePoint(points[5], points[4]));
}

TEST_F(LibraryTest, ALogWithoutItemsReportsDoneAtOnce) {
  TProgressRecorder progress;
  lib.SetCallBack(&progress);
  r7_track_header header{};
  ASSERT_EQ(lib.GetTrackHeader(4, &header), 0);
  const unsigned before = Requests();
  EXPECT_EQ(lib.GetTrackPoints(4, nullptr), 0);
  EXPECT_EQ(progress.Reports, std::vector<int>{100});
  // Table, header, log info and the three settings blocks read; no item request.
  EXPECT_EQ(Requests() - before, 6u);
}

TEST_F(LibraryTest, WithoutACallbackTheDownloadRunsSilently) {
  auto points = Sentinels(3);
  EXPECT_EQ(lib.GetTrackPoints(2, points.data()), 0);  // with its memory point
  EXPECT_EQ(+points[2].Minute, 2);
  EXPECT_EQ(+points[2].Latitude, -338000000 + 2);
}

TEST_F(LibraryTest, TheUtcOffsetMovesTheHourInWholeHours) {
  struct Case {
    std::uint8_t quarters;
    int track;
    int hour;
  };
  const Case cases[] = {{6, 1, 8}, {0xFA, 1, 6}, {8, 2, 25}, {0xF8, 2, 21}, {3, 1, 7}};
  for (const Case& c : cases) {
    SetUnitByte(kUtcOffsetAddress, c.quarters);
    auto points = Sentinels(20);
    ASSERT_EQ(lib.GetTrackPoints(c.track, points.data()), 0);
    EXPECT_EQ(+points[0].Hour, c.hour) << "quarters " << int{static_cast<std::int8_t>(c.quarters)};
    EXPECT_EQ(+points[0].Day, 14);
  }
}

// A unit that gives fewer items than it was asked for, from the second batch on.
class ShortItemsTest : public FilteredUnitTest {
 protected:
  void Rewrite(std::uint8_t command, std::vector<std::uint8_t>& data) override {
    if (command != 0x47 || ++batches < 2 || data.size() < 34) {
      return;
    }
    R7Wire::PutWord(&data[2], static_cast<std::uint16_t>(R7Wire::Word(&data[2]) - 1));
    data.resize(data.size() - 30);
  }

  int batches = 0;
};

TEST_F(ShortItemsTest, TheDownloadFailsAndNoPointIsWritten) {
  TProgressRecorder progress;
  lib.SetCallBack(&progress);
  auto points = Sentinels(20);
  EXPECT_EQ(lib.GetTrackPoints(1, points.data()), -1);
  EXPECT_TRUE(Untouched(points));
  EXPECT_EQ(progress.Reports, (std::vector<int>{0, 40}));
}

}  // namespace
}  // namespace R7Testing
