// SPDX-License-Identifier: LGPL-3.0-or-later
#include "device/transport/ITalkErrors.h"

#include <array>
#include <cstdio>
#include <utility>

namespace {

// ITalkErrorReason searches this in order. The count in the type, 29, matches the entries listed;
// std::array would fill any spare slot with a zero code and a null text.
constexpr std::array<std::pair<int, const char*>, 29> kReasons{{
    {0x8011, "Unknown command"},
    {0x8012, "Unknown service"},
    {0x8013, "No fix yet"},
    {0x8014, "Unsuccessful"},
    {0x8021, "Waypoint not found"},
    {0x8022, "Route not found"},
    {0x8023, "Route point not found"},
    {0x8024, "All waypoints used"},
    {0x8025, "All routes used"},
    {0x8026, "Route full"},
    {0x8027, "Illegal id"},
    {0x8028, "Illegal name"},
    {0x8029, "Log not found"},
    {0x802A, "Error log full"},
    {0x8031, "Flash unsuccessful"},
    {0x8032, "File not found"},
    {0x8033, "Illegal file"},
    {0x8034, "File already open"},
    {0x8035, "File open"},
    {0x8036, "Open file table full"},
    {0x8037, "End of file"},
    {0x8038, "Flash full"},
    {0x8039, "Invalid block quantity"},
    {0x803A, "Invalid block"},
    {0x803B, "Flash write failed"},
    {0x803C, "Flash erase failed"},
    {0x803D, "Fat corrupted"},
    {0x803E, "Fat not found"},
    {0x803F, "Media not consistent"},
}};

}  // namespace

// A linear scan of the table where the first equal code wins; any code not listed, 0 included,
// gets the fixed fallback text.
const char* ITalkErrorReason(int code) {
  for (const auto& [known, reason] : kReasons) {
    if (known == code) {
      return reason;
    }
  }
  return "Unknown is busy";
}

std::string ITalkErrorText(int code) {
  char prefix[64];
  // %X prints the code in capital hex without padding: 0x803A gives "(0x803A) Invalid block". The
  // 64-byte buffer holds the prefix with room to spare.
  std::snprintf(prefix, sizeof prefix, "An iTalk error has occured: (0x%X) ",
                static_cast<unsigned>(code));
  return std::string(prefix) + ITalkErrorReason(code);
}
