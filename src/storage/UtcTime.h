// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "storage/TimeType.h"

// UTC times of track points as seconds since 1970-01-01 00:00:00 UTC, the form SampleTime
// keeps, and their texts for exports. Proleptic Gregorian calendar, no leap seconds.
namespace Halvo::Storage {

// The seconds of a calendar time; none when the fields form no valid date and time of day
// (month 1..12, day within the month, hour 0..23, minute and second 0..59).
std::optional<std::int64_t> UtcSecondsOf(int year, int month, int day, int hour, int minute,
                                         int second);
std::optional<std::int64_t> UtcSecondsOf(const SwToolkit::time_type& time);

// The calendar time of the seconds (milliseconds 0); the zero time for a year the
// time_type cannot hold (outside 1..9999).
SwToolkit::time_type UtcTimeOf(std::int64_t seconds);

// "2009-06-14T07:12:05Z" (ISO 8601 in UTC); the empty text for a year outside 1..9999.
std::string IsoUtcText(std::int64_t seconds);

}  // namespace Halvo::Storage
