// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <string>

// Calendar dates and times as the user's regional settings write them (QLocale::system()).
// The one place that asks Qt for them, so that the window, the command line and the log names
// agree; a target of its own keeps Qt out of everything else in the platform folder.
namespace Halvo::Platform {

std::string RegionalShortDate(int year, int month, int day);
std::string RegionalShortTime(int hour, int minute, int second);

// The short date, one space and the long time with the time zone left out: the unit's
// times carry none.
std::string RegionalDateLongTime(int year, int month, int day, int hour, int minute, int second);

}  // namespace Halvo::Platform
