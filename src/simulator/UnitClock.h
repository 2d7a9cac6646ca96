// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string_view>

#include "simulator/UnitContent.h"

namespace Halvo::Simulator {

// "2009-06-14 07:12:05" or "2009-06-14T07:12:05"; the year must fit the unit (2000..2255).
std::optional<UnitTime> ParseUnitTime(std::string_view text);
UnitTime AddSeconds(const UnitTime& time, long long seconds);
long long SecondsBetween(const UnitTime& from, const UnitTime& to);

}  // namespace Halvo::Simulator
