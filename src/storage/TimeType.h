// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>

namespace Halvo::SwToolkit {

// A calendar time as the wrist unit and the log files keep it. Ordered field by field, year
// first, each field compared as an unsigned 16-bit number; the default value is all zero.
struct time_type {
  std::int16_t year = 0;  // full year, e.g. 2006
  std::int16_t month = 0;
  std::int16_t day = 0;
  std::int16_t hour = 0;
  std::int16_t minute = 0;
  std::int16_t second = 0;
  std::int16_t millisecond = 0;

  friend bool operator==(const time_type&, const time_type&) = default;
  friend std::strong_ordering operator<=>(const time_type& a, const time_type& b) {
    const auto ua = a.Unsigned();
    const auto ub = b.Unsigned();
    return ua <=> ub;
  }

  // Size of the stored image: seven little-endian 16-bit fields in declaration order.
  static constexpr std::size_t kImageSize = 14;
  using Image = std::array<unsigned char, kImageSize>;

  Image ToImage() const {
    Image image{};
    const auto fields = Fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const auto value = static_cast<std::uint16_t>(fields[i]);
      image[2 * i] = static_cast<unsigned char>(value & 0xFF);
      image[2 * i + 1] = static_cast<unsigned char>(value >> 8);
    }
    return image;
  }

  // Reads kImageSize bytes.
  static time_type FromImage(const unsigned char* image) {
    std::array<std::int16_t, 7> fields{};
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const auto value = static_cast<std::uint16_t>(image[2 * i] | (image[2 * i + 1] << 8));
      fields[i] = static_cast<std::int16_t>(value);
    }
    return {fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6]};
  }

 private:
  std::array<std::int16_t, 7> Fields() const {
    return {year, month, day, hour, minute, second, millisecond};
  }
  std::array<std::uint16_t, 7> Unsigned() const {
    std::array<std::uint16_t, 7> result{};
    const auto fields = Fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
      result[i] = static_cast<std::uint16_t>(fields[i]);
    }
    return result;
  }
};

static_assert(sizeof(time_type) == time_type::kImageSize);

}  // namespace Halvo::SwToolkit
