// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "storage/TimeType.h"

// Start times, the grid's duration column and the KML track names meet here: a log keeps its
// start as time_type, the regional texts work on the calendar value.
namespace Halvo::Storage {

// Calendar date-time value: days since 30 December 1899, the fraction being the time of day.
using DateTimeValue = double;

// Year, month, day, hour, minute, second and millisecond of the value, rounded to the
// nearest millisecond. A value that is not finite or lies outside the years 1 to 9999 gives
// the zero time_type.
SwToolkit::time_type ToTimeType(DateTimeValue value);

// The calendar value of the fields. Fields that do not form a valid date (years 1 to 9999)
// and time of day write one trace line starting "Date error: " and give DateErrorValue().
DateTimeValue ToDateTimeValue(const SwToolkit::time_type& time);

// Whether the fields form a valid date (years 1 to 9999) and time of day.
bool IsCalendarTime(const SwToolkit::time_type& time);

// 1 January 2006 11:11:11.011, the stand-in for a time that could not be converted.
DateTimeValue DateErrorValue();

// Hours and minutes of a duration for the log grid, "HH:MM", the minutes rounded from 30
// seconds up without a carry into the hours (1 h 59 min 45 s gives "01:60"). A duration that
// is negative, not a number or too large gives the empty text; the message to show the user
// ("SecToStrHHMMTime -> " and the reason) is then stored in *error when error is given.
std::string DurationText(double seconds, std::string* error = nullptr);

}  // namespace Halvo::Storage
