// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/track/tests/SyntheticTrack.h"

#include <cmath>
#include <numbers>
#include <random>

namespace Halvo::Outdoor::Track::Testing {
namespace {

// Only shapes matter, so one figure serves every latitude the walk reaches.
constexpr double kMetresPerDegreeLatitude = 111'200;  // near 46.5°; only the shape matters
constexpr double kStartLatitude = 46.5;
constexpr double kStartLongitude = 7.5;

// Noise that keeps its value for about `correlation` seconds (a first-order autoregressive
// process with standard deviation sigma), or white noise.
class Noise {
 public:
  // Starts from one draw at full sigma rather than at 0, so the first seconds already carry the
  // noise's usual spread. Each Noise draws from the shared generator, so the order of construction
  // in Walk fixes what a seed produces.
  Noise(const AltitudeNoise& model, std::mt19937& random)
      : model_(model), random_(random), value_(model.sigma * normal_(random)) {}
  double Next() {
    if (model_.correlation <= 0) {
      return model_.sigma * normal_(random_);
    }
    // The sqrt(1 - keep²) factor holds the spread at sigma. With a correlation of 10 s, keep ≈
    // 0.905 and the fresh share ≈ 0.425 of sigma.
    const double keep = std::exp(-1.0 / model_.correlation);
    value_ = keep * value_ + std::sqrt(1 - keep * keep) * model_.sigma * normal_(random_);
    return value_;
  }

 private:
  AltitudeNoise model_;
  std::mt19937& random_;
  std::normal_distribution<double> normal_;
  double value_;
};

}  // namespace

// Sines with periods of 5400, 1300 and 300 s around 1000 m, so the altitude stays between 752 and
// 1248 m.
double HillProfile(double t) {
  const double pi2 = 2 * std::numbers::pi;
  return 1000 + 200 * std::sin(pi2 * t / 5400) + 40 * std::sin(pi2 * t / 1300 + 0.7) +
         8 * std::sin(pi2 * t / 300 + 1.3);
}

SyntheticTrack Walk(const WalkPlan& plan) {
  std::mt19937 random(plan.seed);
  Noise noise(plan.altitude, random);
  Noise northError({plan.positionSigma, plan.positionCorrelation}, random);
  Noise eastError({plan.positionSigma, plan.positionCorrelation}, random);
  SyntheticTrack track;
  // A degree of longitude shrinks with the cosine of the latitude: 0.688 at 46.5°, or about 76 500
  // m.
  const double metresPerDegreeLongitude =
      kMetresPerDegreeLatitude * std::cos(kStartLatitude * std::numbers::pi / 180);
  double north = 0;
  double east = 0;
  for (int t = 0; t < plan.seconds; ++t) {
    // The walker rests on seconds stopAt+1 through stopAt+stopSeconds. Together with t = 0, which
    // never moves, trueMovingSeconds is at most seconds − 1.
    const bool stopped = plan.stopAt >= 0 && t > plan.stopAt && t <= plan.stopAt + plan.stopSeconds;
    if (t > 0 && !stopped) {
      // A heading in radians from north that wanders by up to ±0.9.
      const double heading = 0.6 * std::sin(t / 700.0) + 0.3 * std::sin(t / 97.0);
      north += plan.speed * std::cos(heading);
      east += plan.speed * std::sin(heading);
      track.trueMovingSeconds += 1;
    }
    const double noisyNorth = north + northError.Next();
    const double noisyEast = east + eastError.Next();
    const double altitude = HillProfile(t);
    OutdoorSampleData sample{};
    sample.constant1 = 1;
    sample.constant2 = 2;
    // The unit's resolution: 1e-7 degree, whole metres.
    sample.latitude =
        std::round((kStartLatitude + noisyNorth / kMetresPerDegreeLatitude) * 1e7) / 1e7;
    sample.longitude =
        std::round((kStartLongitude + noisyEast / metresPerDegreeLongitude) * 1e7) / 1e7;
    // The noise is added to the true profile before rounding to whole metres, and trueAltitude
    // keeps the profile without either.
    sample.altitude = std::round(altitude + noise.Next());
    track.samples.push_back(sample);
    // One sample per second from plan.start, with no flags set.
    track.times.push_back({plan.start + t, 0, 0});
    track.trueAltitude.push_back(altitude);
  }
  return track;
}

}  // namespace Halvo::Outdoor::Track::Testing
