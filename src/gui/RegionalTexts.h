#pragma once

#include <string>

#include "export/KmlWriter.h"
#include "storage/TimeType.h"

namespace Halvo::Outdoor {

// Short date and short time in the user's regional format (QLocale::system()).
RegionalDateTime SystemDateTimeFormat();

// A log's start as the grid shows it, the same text that names its track in Google Earth.
std::string StartText(const SwToolkit::time_type& start);

}  // namespace Halvo::Outdoor
