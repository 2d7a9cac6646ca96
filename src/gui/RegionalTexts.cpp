// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/RegionalTexts.h"

namespace Halvo::Outdoor {

// The system's date format is read on the first call only and reused afterwards.
std::string StartText(const SwToolkit::time_type& start) {
  static const RegionalDateTime format = SystemDateTimeFormat();
  return TrackName(start, format);
}

}  // namespace Halvo::Outdoor
