// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "export/SystemDateTime.h"
#include "storage/TimeType.h"

namespace Halvo::Outdoor {

// A log's start as the grid shows it, the same text that names its track in Google Earth.
std::string StartText(const SwToolkit::time_type& start);

}  // namespace Halvo::Outdoor
