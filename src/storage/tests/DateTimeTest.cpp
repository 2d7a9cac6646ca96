// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/DateTime.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "storage/TimeType.h"
#include "storage/tests/StorageTestSupport.h"

namespace Halvo::Storage {
namespace {

using Storage::Testing::StorageTest;
using SwToolkit::time_type;

TEST(DurationText, HoursAndRoundedMinutes) {
  const struct {
    double seconds;
    const char* text;
  } cases
      [] =
          {
              {3725, "01:02"},   {59, "00:01"},      {0, "00:00"},  {36000, "10:00"},
              {29.9, "00:00"},   {30, "00:01"},      {89, "00:01"}, {90, "00:02"},
              {7185, "01:60"},  // 1 h 59 min 45 s: the rounding does not carry into the hours
              {359999, "99:60"}, {360000, "100:00"},
          };
  for (const auto& c : cases) {
    // The "untouched" sentinel shows that a successful call writes nothing into the error string.
    std::string error = "untouched";
    EXPECT_EQ(DurationText(c.seconds, &error), c.text) << c.seconds;
    EXPECT_EQ(error, "untouched");
  }
}

// Negative, NaN, infinite and absurdly large durations all give empty text. The rfind at position
// 0 is a prefix test: the message must start with "SecToStrHHMMTime -> ".
TEST(DurationText, UnusableDurationGivesNoTextAndAMessage) {
  for (double seconds : {-1.0, std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::infinity(), 1e300}) {
    std::string error;
    EXPECT_EQ(DurationText(seconds, &error), "") << seconds;
    EXPECT_EQ(error.rfind("SecToStrHHMMTime -> ", 0), 0u) << error;
  }
  // The error pointer may be left out; the call still returns an empty string for a bad duration.
  EXPECT_EQ(DurationText(-5), "");
}

using DateTimeTest = StorageTest;

// The value is whole days counted from 1899-12-30 plus the fraction of the day. 1900-01-01 12:00
// is 2 days plus a half, giving 2.5. 1899-12-29 18:00 is day -1 plus 0.75, giving -0.25, so the
// fraction still counts forward within a day before the epoch. Each case is also converted back.
TEST_F(DateTimeTest, CalendarValueCountsDaysSinceTheEndOf1899) {
  const struct {
    time_type time;
    double value;
  } cases[] = {
      {{1899, 12, 30, 0, 0, 0, 0}, 0.0},    {{1900, 1, 1, 12, 0, 0, 0}, 2.5},
      {{2006, 1, 1, 6, 0, 0, 0}, 38718.25}, {{1899, 12, 29, 18, 0, 0, 0}, -0.25},
      {{2004, 2, 29, 0, 0, 0, 0}, 38046.0},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(ToDateTimeValue(c.time), c.value) << c.value;
    EXPECT_EQ(ToTimeType(c.value), c.time) << c.value;
  }
  // Valid times never write to the error log.
  EXPECT_TRUE(ErrorLog().empty());
}

// The round trip keeps milliseconds exactly, even at the ends of the calendar, year 1 and year
// 9999.
TEST_F(DateTimeTest, TimesSurviveTheRoundTripToTheMillisecond) {
  const time_type times[] = {
      {2006, 5, 2, 10, 12, 0, 0},      {2006, 5, 2, 23, 59, 59, 999},   {2024, 12, 31, 0, 0, 0, 1},
      {1999, 12, 31, 23, 59, 59, 500}, {9999, 12, 31, 23, 59, 59, 999}, {1, 1, 1, 0, 0, 0, 0},
  };
  for (const time_type& time : times) {
    EXPECT_EQ(ToTimeType(ToDateTimeValue(time)), time) << time.year << "-" << time.month;
  }
}

// 1e-10 of a day is about 8.6 microseconds. Rounding to the millisecond carries that value into
// midnight of the next day.
TEST_F(DateTimeTest, ValueAHairBeforeMidnightBelongsToTheNextDay) {
  EXPECT_EQ(ToTimeType(38718.0 - 1e-10), (time_type{2006, 1, 1, 0, 0, 0, 0}));
}

// NaN, infinity and values of a billion days either side map to the default time_type rather than
// to a wrapped date.
TEST_F(DateTimeTest, ValueOutsideTheCalendarGivesTheZeroTime) {
  for (double value : {std::numeric_limits<double>::quiet_NaN(),
                       std::numeric_limits<double>::infinity(), 1e9, -1e9}) {
    EXPECT_EQ(ToTimeType(value), time_type{}) << value;
  }
}

// Every invalid time gives one fixed value, that of 2006-01-01 11:11:11.011, and that value
// converts back to a valid time.
TEST_F(DateTimeTest, InvalidFieldsGiveTheFixedValueAndOneTraceLine) {
  const double fixed = ToDateTimeValue({2006, 1, 1, 11, 11, 11, 11});
  EXPECT_DOUBLE_EQ(DateErrorValue(), fixed);
  EXPECT_EQ(ToTimeType(fixed), (time_type{2006, 1, 1, 11, 11, 11, 11}));

  const time_type invalid[] = {
      {2006, 13, 1, 0, 0, 0, 0}, {2006, 0, 1, 0, 0, 0, 0},  {2006, 2, 29, 0, 0, 0, 0},
      {2006, 4, 31, 0, 0, 0, 0}, {2006, 1, 0, 0, 0, 0, 0},  {2006, 1, 1, 24, 0, 0, 0},
      {2006, 1, 1, 0, 60, 0, 0}, {2006, 1, 1, 0, 0, 60, 0}, {2006, 1, 1, 0, 0, 0, 1000},
      {2006, 1, 1, -1, 0, 0, 0}, {0, 1, 1, 0, 0, 0, 0},     {time_type{}},
  };
  int lines = 0;
  for (const time_type& time : invalid) {
    EXPECT_EQ(ToDateTimeValue(time), fixed);
    // The count of error lines grows by exactly one per invalid time, so each failure writes a
    // single line.
    EXPECT_EQ(ErrorLogLinesWith("] Date error: "), ++lines);
  }
  // The trace prints the fields as day.month.year h:m:s.ms without zero padding; here month 13
  // appears as "1.13.2006".
  EXPECT_EQ(ErrorLogLinesWith("] Date error: 1.13.2006 0:0:0.0"), 1) << ErrorLog();
}

TEST(TimeType, OrdersFieldByFieldAsUnsignedNumbers) {
  const time_type early{2006, 1, 1, 0, 0, 0, 0};
  EXPECT_LT(early, (time_type{2006, 1, 1, 0, 0, 0, 1}));
  EXPECT_LT((time_type{2005, 12, 31, 23, 59, 59, 999}), early);
  // The month is compared before the day, so February 0 still sorts after January 1.
  EXPECT_LT(early, (time_type{2006, 2, 0, 0, 0, 0, 0}));
  // A negative field counts as a large unsigned number.
  EXPECT_LT(early, (time_type{-1, 0, 0, 0, 0, 0, 0}));
  // A millisecond of -1 compares as a large unsigned number, so it sorts after 999.
  EXPECT_LT((time_type{2006, 1, 1, 0, 0, 0, 999}), (time_type{2006, 1, 1, 0, 0, 0, -1}));
  EXPECT_EQ(early, (time_type{2006, 1, 1, 0, 0, 0, 0}));
}

// Each of the seven 16-bit fields is written low byte first. 2006 is 0x07D6, stored as D6 07, and
// -1 is stored as FF FF. The whole image is 14 bytes.
TEST(TimeType, ImageIsSevenLittleEndianFields) {
  const time_type time{2006, 5, 2, 10, 12, 0, -1};
  const time_type::Image image = time.ToImage();
  const time_type::Image expected = {0xD6, 0x07, 5, 0, 2, 0, 10, 0, 12, 0, 0, 0, 0xFF, 0xFF};
  EXPECT_EQ(image, expected);
  EXPECT_EQ(time_type::FromImage(image.data()), time);
}

}  // namespace
}  // namespace Halvo::Storage
