#pragma once

#include "export/KmlWriter.h"

namespace Halvo::Cli {

// Short date and short time as the user's regional settings write them (QLocale::system()),
// as the program names tracks: the same export gives the same KML file from either.
Outdoor::RegionalDateTime SystemShortDateTime();

}  // namespace Halvo::Cli
