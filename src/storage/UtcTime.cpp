// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/UtcTime.h"

#include <chrono>
#include <cstdio>

namespace Halvo::Storage {
namespace {

using namespace std::chrono;

constexpr std::int64_t kSecondsPerDay = 86400;

}  // namespace

std::optional<std::int64_t> UtcSecondsOf(int year, int month, int day, int hour, int minute,
                                         int second) {
  // Out-of-range fields are rejected before any chrono type is built, and the year bound stays
  // within what std::chrono::year holds. Day 31 passes this check for every month and is left to
  // ok() below.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
      minute > 59 || second < 0 || second > 59 || year < -30000 || year > 30000) {
    return std::nullopt;
  }
  const year_month_day date{std::chrono::year{year}, std::chrono::month{unsigned(month)},
                            std::chrono::day{unsigned(day)}};
  // ok() rejects days the month lacks, for example 2009-02-29 or 2009-04-31.
  if (!date.ok()) {
    return std::nullopt;
  }
  const std::int64_t days = sys_days{date}.time_since_epoch().count();
  // For example, 2009-06-14 is day 14409, so 07:12:05 gives 14409 × 86400 + 25200 + 720 + 5 =
  // 1244963525.
  return days * kSecondsPerDay + hour * 3600 + minute * 60 + second;
}

std::optional<std::int64_t> UtcSecondsOf(const SwToolkit::time_type& time) {
  return UtcSecondsOf(time.year, time.month, time.day, time.hour, time.minute, time.second);
}

SwToolkit::time_type UtcTimeOf(std::int64_t seconds) {
  const sys_seconds when{std::chrono::seconds{seconds}};
  // Using floor rather than a truncating cast keeps the time of day non-negative before 1970: -1
  // gives 1969-12-31 23:59:59.
  const auto days = floor<std::chrono::days>(when);
  const year_month_day date{days};
  const hh_mm_ss clock{when - days};
  const int y = static_cast<int>(date.year());
  if (y < 1 || y > 9999) {
    return {};
  }
  return {static_cast<std::int16_t>(y),
          static_cast<std::int16_t>(static_cast<unsigned>(date.month())),
          static_cast<std::int16_t>(static_cast<unsigned>(date.day())),
          static_cast<std::int16_t>(clock.hours().count()),
          static_cast<std::int16_t>(clock.minutes().count()),
          static_cast<std::int16_t>(clock.seconds().count()),
          0};
}

std::string IsoUtcText(std::int64_t seconds) {
  const SwToolkit::time_type t = UtcTimeOf(seconds);
  // UtcTimeOf returns year 0 only as the zero time, so this tests for a year outside 1..9999.
  if (t.year == 0) {
    return "";
  }
  char text[64];  // room for any int16 fields, though they are in range here
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return text;
}

}  // namespace Halvo::Storage
