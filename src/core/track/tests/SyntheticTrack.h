// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include "storage/OutdoorData.h"

namespace Halvo::Outdoor::Track::Testing {

// How the simulated unit's altitude errs.
struct AltitudeNoise {
  double sigma = 0;        // metres
  double correlation = 0;  // seconds; 0: white noise from fix to fix
};

// A walk recorded once a second, generated from a seed: known true figures beside the
// samples and times a unit would hand over (positions with jitter, altitudes in whole
// metres with noise).
struct SyntheticTrack {
  std::vector<OutdoorSampleData> samples;
  std::vector<SampleTime> times;
  std::vector<double> trueAltitude;  // the noise-free profile, one per sample
  double trueMovingSeconds = 0;
};

struct WalkPlan {
  std::uint32_t seed = 1;
  int seconds = 3 * 3600;
  double speed = 1.3;  // metres per second while walking
  // Position error on each axis. A unit's fixes drift rather than jump from second to
  // second, so the error is correlated over positionCorrelation seconds by default.
  double positionSigma = 0;         // metres
  double positionCorrelation = 20;  // seconds; 0: white noise
  AltitudeNoise altitude;
  int stopAt = -1;  // second at which a stop begins; -1: none
  int stopSeconds = 0;
  std::int64_t start = 1244963525;  // UTC seconds of the first sample
};

SyntheticTrack Walk(const WalkPlan& plan);

// A hilly profile: long climbs and descents of a few hundred metres with waves of tens of
// metres and small ones of a few metres on them.
double HillProfile(double second);

}  // namespace Halvo::Outdoor::Track::Testing
