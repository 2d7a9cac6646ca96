#pragma once

#include <compare>
#include <cstdint>

namespace Halvo::SwToolkit {

// A log's start time as stored: seven signed 16-bit fields, ordered field by field (year
// first). Its stored image is the 14 bytes of the fields in this order, little-endian.
struct time_type {
  std::int16_t year = 0;
  std::int16_t month = 0;
  std::int16_t day = 0;
  std::int16_t hour = 0;
  std::int16_t minute = 0;
  std::int16_t second = 0;
  std::int16_t millisecond = 0;

  friend auto operator<=>(const time_type&, const time_type&) = default;
};

static_assert(sizeof(time_type) == 14, "time_type is stored as its 14-byte image");

}  // namespace Halvo::SwToolkit
