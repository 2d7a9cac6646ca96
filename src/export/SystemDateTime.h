// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/KmlWriter.h"

namespace Halvo::Outdoor {

// Short date and short time in the user's regional format, as the program and trailmill-cli
// name tracks: the same export gives the same file from either.
RegionalDateTime SystemDateTimeFormat();

}  // namespace Halvo::Outdoor
