#pragma once

#include <array>

namespace Halvo::Outdoor {

// One track point of a log, stored as the memory image of seven doubles (56 bytes).
struct OutdoorSampleData {
  double constant1 = 0;    // 1.0 in every downloaded sample
  double constant2 = 0;    // 2.0 in every downloaded sample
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

}  // namespace Halvo::Outdoor
