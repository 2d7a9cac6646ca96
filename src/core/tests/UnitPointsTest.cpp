// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/managers/UnitPoints.h"

#include <gtest/gtest.h>

#include <vector>

#include "storage/UtcTime.h"

namespace Halvo::Outdoor {
namespace {

// A record as GetTrackPoints writes it: the hour holds the library's whole-hour offset.
r7_track_point Point(int y, int mo, int d, int h, int mi, int s, int lat = 473700000) {
  r7_track_point p{};
  p.Year = y, p.Month = mo, p.Day = d, p.Hour = h, p.Minute = mi, p.Second = s;
  p.Latitude = lat;
  p.Longitude = 85100000;
  p.ItemShort18 = 400;
  return p;
}

TEST(UnitPointsTest, TheLibrarysWholeHourOffsetIsTakenOffAndCarriedAcrossDays) {
  const struct {
    int quarters;
    r7_track_point point;  // as the library hands it over
    const char* utc;       // what the unit recorded
  } cases[] = {
      {9, Point(2009, 12, 31, 25, 59, 59), "2009-12-31T23:59:59Z"},  // +2 h: hour 25
      {9, Point(2010, 1, 1, 2, 0, 0), "2010-01-01T00:00:00Z"},
      {-6, Point(2009, 7, 1, -1, 30, 0), "2009-07-01T00:30:00Z"},   // -1 h: hour -1
      {23, Point(2009, 2, 28, 28, 15, 0), "2009-02-28T23:15:00Z"},  // +5 h (5:45 cut)
      {-48, Point(2010, 1, 1, -12, 0, 1), "2010-01-01T00:00:01Z"},  // -12 h
      {-48, Point(2009, 12, 31, 11, 59, 59), "2009-12-31T23:59:59Z"},
      {3, Point(2009, 6, 14, 7, 12, 5), "2009-06-14T07:12:05Z"},  // under an hour: none added
  };
  for (const auto& c : cases) {
    const auto seconds = PointUtcSeconds(c.point, c.quarters);
    ASSERT_TRUE(seconds) << c.utc;
    EXPECT_EQ(Storage::IsoUtcText(*seconds), c.utc) << c.quarters;
  }
  // Fields that are no time, once the offset is off, are not made into one.
  EXPECT_FALSE(PointUtcSeconds(Point(2009, 2, 29, 10, 0, 0), 0));
  EXPECT_FALSE(PointUtcSeconds(Point(2009, 6, 14, 26, 0, 0), 9));  // 24 h in UTC
  EXPECT_FALSE(PointUtcSeconds(Point(2009, 6, 14, 10, 60, 0), 0));
}

TEST(UnitPointsTest, CopiesOfTheRecordBeforeAreRepeatsAndBrokenTimesAreMarked) {
  const std::vector<r7_track_point> points{
      Point(2009, 6, 14, 9, 0, 0), Point(2009, 6, 14, 9, 0, 0),  // a repeat
      Point(2009, 6, 14, 9, 0, 5), Point(2009, 13, 14, 9, 0, 10), Point(2009, 6, 14, 9, 0, 15, 0)};
  const UnitPoints converted = UnitPoints::Convert(points.data(), points.size(), 8);
  ASSERT_EQ(converted.times.size(), points.size());
  ASSERT_EQ(converted.samples.size(), points.size());
  const std::int64_t nine = *Storage::UtcSecondsOf(2009, 6, 14, 7, 0, 0);
  EXPECT_EQ(converted.times[0], (SampleTime{nine, 0, 0}));
  EXPECT_EQ(converted.times[1], (SampleTime{nine, SampleTime::kRepeat, 0}));
  EXPECT_EQ(converted.times[2], (SampleTime{nine + 5, 0, 0}));
  EXPECT_FALSE(converted.times[3].HasTime());
  EXPECT_EQ(converted.times[4], (SampleTime{nine + 15, 0, 0}));
  EXPECT_EQ(converted.samples[0].latitude, 47.37);
  EXPECT_EQ(converted.samples[0].altitude, 400);
  // Without the unit's offset there are samples but no times.
  EXPECT_TRUE(UnitPoints::Convert(points.data(), points.size(), std::nullopt).times.empty());
}

TEST(UnitPointsTest, TheHeadersStartIsTakenAsUtcOrLocalTimeWhicheverFitsTheFirstPoint) {
  const std::int64_t first = *Storage::UtcSecondsOf(2009, 6, 14, 7, 12, 5);
  const std::vector<SampleTime> times{{0, SampleTime::kNoTime, 0}, {first, 0, 0}};
  const struct {
    int quarters;
    SwToolkit::time_type header;
    const char* start;
  } cases[] = {
      {9, {2009, 6, 14, 7, 12, 0, 0}, "2009-06-14T07:12:00Z"},   // UTC, 5 s before the fix
      {9, {2009, 6, 14, 9, 27, 0, 0}, "2009-06-14T07:12:00Z"},   // local: +2:15
      {9, {2009, 6, 14, 9, 12, 0, 0}, "2009-06-14T07:12:00Z"},   // the library's +2 h
      {-6, {2009, 6, 14, 5, 42, 5, 0}, "2009-06-14T07:12:05Z"},  // local: -1:30
      {0, {2009, 6, 14, 7, 12, 5, 0}, "2009-06-14T07:12:05Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        Storage::IsoUtcText(*Storage::UtcSecondsOf(StartTimeUtc(c.header, times, c.quarters))),
        c.start)
        << c.quarters << " " << c.header.hour << ":" << c.header.minute;
  }
  // Without a time there is no start to find.
  EXPECT_EQ(StartTimeUtc({2009, 6, 14, 7, 12, 0, 0}, {}, 9), SwToolkit::time_type{});
}

}  // namespace
}  // namespace Halvo::Outdoor
