#pragma once

#include <compare>
#include <cstdint>

namespace Halvo::SwToolkit {

// A log's start time as stored: seven signed 16-bit fields, ordered field by field (year
// first), each compared as an unsigned 16-bit number. Its stored image is the 14 bytes of the
// fields in this order, little-endian.
struct time_type {
  std::int16_t year = 0;
  std::int16_t month = 0;
  std::int16_t day = 0;
  std::int16_t hour = 0;
  std::int16_t minute = 0;
  std::int16_t second = 0;
  std::int16_t millisecond = 0;

  friend bool operator==(const time_type&, const time_type&) = default;
  friend std::strong_ordering operator<=>(const time_type& a, const time_type& b) {
    const std::int16_t time_type::*fields[] = {
        &time_type::year,   &time_type::month,  &time_type::day,        &time_type::hour,
        &time_type::minute, &time_type::second, &time_type::millisecond};
    for (auto field : fields) {
      const auto order =
          static_cast<std::uint16_t>(a.*field) <=> static_cast<std::uint16_t>(b.*field);
      if (order != 0) {
        return order;
      }
    }
    return std::strong_ordering::equal;
  }
};

static_assert(sizeof(time_type) == 14, "time_type is stored as its 14-byte image");

}  // namespace Halvo::SwToolkit
