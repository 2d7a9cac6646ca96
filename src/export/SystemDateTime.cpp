// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/SystemDateTime.h"

#include "platform/RegionalTime.h"

namespace Halvo::Outdoor {

// Each format hands the platform only its own fields: the date ignores the clock, and the time
// gets hours, minutes and seconds.
RegionalDateTime SystemDateTimeFormat() {
  return {[](const SwToolkit::time_type& t) {
            return Platform::RegionalShortDate(t.year, t.month, t.day);
          },
          [](const SwToolkit::time_type& t) {
            return Platform::RegionalShortTime(t.hour, t.minute, t.second);
          }};
}

}  // namespace Halvo::Outdoor
