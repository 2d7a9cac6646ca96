// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulator/UnitClock.h"

#include <charconv>
#include <chrono>

namespace Halvo::Simulator {

namespace {

using Seconds = std::chrono::sys_seconds;

// Fields are added as plain durations, so an hour of 24 or a second of 60 rolls into the next day
// or minute instead of failing; only ParseUnitTime checks the ranges.
Seconds ToSysSeconds(const UnitTime& t) {
  const std::chrono::year_month_day date{std::chrono::year{t.year},
                                         std::chrono::month{static_cast<unsigned>(t.month)},
                                         std::chrono::day{static_cast<unsigned>(t.day)}};
  return std::chrono::sys_days{date} + std::chrono::hours{t.hour} + std::chrono::minutes{t.minute} +
         std::chrono::seconds{t.second};
}

// floor rather than a truncating cast keeps the time of day between 0 and 86399 seconds even for
// times before 1970.
UnitTime FromSysSeconds(Seconds s) {
  const auto days = std::chrono::floor<std::chrono::days>(s);
  const std::chrono::year_month_day date{days};
  const std::chrono::hh_mm_ss clock{s - days};
  return UnitTime{static_cast<int>(date.year()),
                  static_cast<int>(static_cast<unsigned>(date.month())),
                  static_cast<int>(static_cast<unsigned>(date.day())),
                  static_cast<int>(clock.hours().count()),
                  static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count())};
}

// Reads exactly `digits` characters; the end check rejects a field that has a non-digit inside,
// such as "1a" for a two-digit month.
bool ReadNumber(std::string_view text, std::size_t pos, std::size_t digits, int& value) {
  if (pos + digits > text.size()) {
    return false;
  }
  const char* first = text.data() + pos;
  const auto [end, ec] = std::from_chars(first, first + digits, value);
  return ec == std::errc{} && end == first + digits;
}

}  // namespace

// The size is checked before any indexing, so the separator checks at 4..16 stay inside the text.
std::optional<UnitTime> ParseUnitTime(std::string_view text) {
  // YYYY-MM-DD?HH:MM:SS
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' ||
      (text[10] != ' ' && text[10] != 'T') || text[13] != ':' || text[16] != ':') {
    return std::nullopt;
  }
  UnitTime t;
  if (!ReadNumber(text, 0, 4, t.year) || !ReadNumber(text, 5, 2, t.month) ||
      !ReadNumber(text, 8, 2, t.day) || !ReadNumber(text, 11, 2, t.hour) ||
      !ReadNumber(text, 14, 2, t.minute) || !ReadNumber(text, 17, 2, t.second)) {
    return std::nullopt;
  }
  // date.ok() rejects days that the month lacks, such as 2009-02-30, which the digit checks alone
  // would let through.
  const std::chrono::year_month_day date{std::chrono::year{t.year},
                                         std::chrono::month{static_cast<unsigned>(t.month)},
                                         std::chrono::day{static_cast<unsigned>(t.day)}};
  if (!date.ok() || t.year < 2000 || t.year > 2255 || t.hour > 23 || t.minute > 59 ||
      t.second > 59) {
    return std::nullopt;
  }
  return t;
}

// Goes through whole seconds, so days, months and years carry over: 2009-06-14 23:59:50 plus 15
// gives 2009-06-15 00:00:05.
UnitTime AddSeconds(const UnitTime& time, long long seconds) {
  return FromSysSeconds(ToSysSeconds(time) + std::chrono::seconds{seconds});
}

// Negative when `to` is earlier than `from`: from 07:12:05 to 07:13:00 on the same day gives 55,
// and the other way round gives -55.
long long SecondsBetween(const UnitTime& from, const UnitTime& to) {
  return (ToSysSeconds(to) - ToSysSeconds(from)).count();
}

}  // namespace Halvo::Simulator
