// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

namespace Halvo::Outdoor {

// One track point of a log, stored as the memory image of seven doubles (56 bytes).
struct OutdoorSampleData {
  // What every downloaded sample holds in its first two fields: stored logs have always
  // carried them, and readers of those files may expect them.
  static constexpr double kConstant1 = 1.0;
  static constexpr double kConstant2 = 2.0;

  double constant1 = 0;    // kConstant1 in every downloaded sample
  double constant2 = 0;    // kConstant2 in every downloaded sample
  double latitude = 0;     // degrees
  double longitude = 0;    // degrees
  double pointValue1 = 0;  // the point's ItemWord24
  double pointValue2 = 0;  // the point's ItemShort22
  double altitude = 0;     // metres

  friend bool operator==(const OutdoorSampleData&, const OutdoorSampleData&) = default;
};
static_assert(sizeof(OutdoorSampleData) == 56);

// A lap record of a log. The program neither fills nor reads it; files that hold laps keep
// them as they are.
struct OutdoorLapData {
  std::array<unsigned char, 544> bytes{};

  friend bool operator==(const OutdoorLapData&, const OutdoorLapData&) = default;
};
static_assert(sizeof(OutdoorLapData) == 544);

// The time the unit recorded for one sample, kept beside the samples (one per sample, in the
// same order) and stored as its 16-byte little-endian memory image.
struct SampleTime {
  // The unit marked the point as having no position of its own: the sample and its time
  // repeat the previous point's.
  static constexpr std::uint32_t kRepeat = 1;
  // The unit's date and time fields formed no valid time; utcSeconds means nothing.
  static constexpr std::uint32_t kNoTime = 2;

  std::int64_t utcSeconds = 0;  // seconds since 1970-01-01 00:00:00 UTC
  std::uint32_t flags = 0;
  std::uint32_t reserved = 0;  // 0; room for later flags without a new record size

  bool IsRepeat() const { return (flags & kRepeat) != 0; }
  bool HasTime() const { return (flags & kNoTime) == 0; }

  friend bool operator==(const SampleTime&, const SampleTime&) = default;
};
static_assert(sizeof(SampleTime) == 16);

}  // namespace Halvo::Outdoor
