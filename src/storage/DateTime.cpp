// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/DateTime.h"

#include <chrono>
#include <cmath>
#include <limits>

#include "toolkit/Diagnostics.h"

namespace Halvo::Storage {
namespace {

using namespace std::chrono;
using SwToolkit::time_type;

constexpr double kMillisecondsPerDay = 86'400'000.0;
// Day zero: 0.0 is midnight on 30 December 1899, 1.0 is 31 December 1899 and 2.0 is 1 January
// 1900.
constexpr sys_days kEpoch = 1899y / December / 30;
// Bounds of the calendar the value may stand for.
constexpr sys_days kFirstDay = 1y / January / 1;
constexpr sys_days kLastDay = 9999y / December / 31;

// ok() rejects days such as 31 April or 29 February in a common year before the range check runs.
bool ValidDate(const year_month_day& date) {
  return date.ok() && sys_days(date) >= kFirstDay && sys_days(date) <= kLastDay;
}

// A second of 60 is rejected, so leap seconds do not count as valid times.
bool ValidTimeOfDay(const time_type& t) {
  return t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 && t.second >= 0 &&
         t.second < 60 && t.millisecond >= 0 && t.millisecond < 1000;
}

year_month_day DateOf(const time_type& t) {
  // A negative month or day becomes a very large unsigned value, which ok() then rejects.
  return year{t.year} / month{static_cast<unsigned>(t.month)} / day{static_cast<unsigned>(t.day)};
}

milliseconds TimeOfDayOf(const time_type& t) {
  return hours{t.hour} + minutes{t.minute} + seconds{t.second} + milliseconds{t.millisecond};
}

void TraceDateError(const time_type& t) {
  DebugTrace() << "Date error: " << int{t.day} << "." << int{t.month} << "." << int{t.year} << " "
               << int{t.hour} << ":" << int{t.minute} << ":" << int{t.second} << "."
               << int{t.millisecond} << "\n";
}

// Whole days plus the time as a fraction: 1 January 1900 12:00 gives 2 + 43200000 / 86400000 =
// 2.5. The fraction is always added, so 29 December 1899 06:00 gives -1 + 0.25 = -0.75.
DateTimeValue Encode(const year_month_day& date, milliseconds timeOfDay) {
  const double days = static_cast<double>((sys_days(date) - kEpoch).count());
  return days + static_cast<double>(timeOfDay.count()) / kMillisecondsPerDay;
}

}  // namespace

bool IsCalendarTime(const time_type& time) {
  return ValidDate(DateOf(time)) && ValidTimeOfDay(time);
}

time_type ToTimeType(DateTimeValue value) {
  const double firstValue = static_cast<double>((kFirstDay - kEpoch).count());
  // One day past the last, so every time on 31 December 9999 stays inside the range.
  const double endValue = static_cast<double>((kLastDay - kEpoch).count()) + 1.0;
  if (!std::isfinite(value) || value < firstValue || value >= endValue) {
    return {};
  }
  // Whole milliseconds first, so that a time a hair below midnight carries into the next day.
  const auto total = milliseconds{std::llround(value * kMillisecondsPerDay)};
  // floor rather than truncation, so that -0.75 (-64800000 ms) becomes day -1 with 21600000 ms
  // left over, which is 06:00.
  const days dayCount = floor<days>(total);
  const year_month_day date{kEpoch + dayCount};
  // The remainder is always at least 0 and less than one day, which hh_mm_ss splits into hours,
  // minutes, seconds and milliseconds.
  const hh_mm_ss<milliseconds> clock{total - dayCount};
  return {static_cast<std::int16_t>(int{date.year()}),
          static_cast<std::int16_t>(unsigned{date.month()}),
          static_cast<std::int16_t>(unsigned{date.day()}),
          static_cast<std::int16_t>(clock.hours().count()),
          static_cast<std::int16_t>(clock.minutes().count()),
          static_cast<std::int16_t>(clock.seconds().count()),
          static_cast<std::int16_t>(clock.subseconds().count())};
}

DateTimeValue ToDateTimeValue(const time_type& time) {
  if (!IsCalendarTime(time)) {
    TraceDateError(time);
    return DateErrorValue();
  }
  return Encode(DateOf(time), TimeOfDayOf(time));
}

DateTimeValue DateErrorValue() {
  // Built through Encode, so it is the same value ToDateTimeValue gives for these fields.
  return Encode(2006y / January / 1, hours{11} + minutes{11} + seconds{11} + milliseconds{11});
}

std::string DurationText(double seconds, std::string* error) {
  // Beyond this the hour count no longer fits the text's int.
  constexpr double kLargest = 3600.0 * std::numeric_limits<int>::max();
  // kLargest is 3600 times INT_MAX seconds; at or above it, wholeHours would overflow int.
  if (!std::isfinite(seconds) || seconds < 0 || seconds >= kLargest) {
    if (error != nullptr) {
      *error = "SecToStrHHMMTime -> duration out of range";
    }
    return {};
  }
  // 5430 s gives 1 hour with 1830 s left, which is 30 minutes and 30 seconds; the seconds round
  // the minutes up to 31, so the text is "01:31".
  const int wholeHours = static_cast<int>(seconds / 3600);
  const double rest = seconds - wholeHours * 3600.0;
  int wholeMinutes = static_cast<int>(rest / 60);
  const int wholeSeconds = static_cast<int>(rest - wholeMinutes * 60.0);
  if (wholeSeconds >= 30) {
    ++wholeMinutes;
  }
  // Only single digits get a leading zero; 123 hours print as "123".
  auto twoDigits = [](int value) { return (value < 10 ? "0" : "") + std::to_string(value); };
  return twoDigits(wholeHours) + ":" + twoDigits(wholeMinutes);
}

}  // namespace Halvo::Storage
