// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/track/TrackStatistics.h"

#include <GeographicLib/Geodesic.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

#include "core/track/AltitudeGain.h"
#include "core/track/tests/SyntheticTrack.h"

namespace Halvo::Outdoor::Track {
namespace {

using Testing::AltitudeNoise;
using Testing::Walk;
using Testing::WalkPlan;

// The reference the figures are held to: the noise-free profile counted with 5 m
// hysteresis. Its turning points are collected first and the legs between them summed.
AltitudeGain::Gain ReferenceGain(const std::vector<double>& z) {
  // Turning points of z with 5 m hysteresis. Until z has spanned 5 m, only its low and high are
  // tracked. Then the direction is set, and the opposite extreme becomes the first turn. After
  // that, the candidate follows z in the current direction and becomes a turn once z falls back 5
  // m from it. For example, 100, 103, 106, 104, 99 gives turns 100, 106 and 99: an ascent of 6 and
  // a descent of 7.
  std::vector<double> turns;
  // z must not be empty.
  double low = z.front();
  double high = z.front();
  double candidate = 0;
  int direction = 0;
  for (const double v : z) {
    if (direction == 0) {
      low = std::min(low, v);
      high = std::max(high, v);
      if (high - low >= 5) {
        direction = v == high ? 1 : -1;
        turns.push_back(direction > 0 ? low : high);
        candidate = v;
      }
    } else if ((v - candidate) * direction > 0) {
      candidate = v;
    } else if ((candidate - v) * direction >= 5) {
      turns.push_back(candidate);
      candidate = v;
      direction = -direction;
    }
  }
  // A profile that never spans 5 m has no turns and gives zero ascent and descent.
  if (direction != 0) {
    turns.push_back(candidate);
  }
  AltitudeGain::Gain gain;
  // Each leg between consecutive turns adds to the ascent or the descent by its sign.
  for (std::size_t i = 1; i < turns.size(); ++i) {
    (turns[i] > turns[i - 1] ? gain.ascent : gain.descent) += std::fabs(turns[i] - turns[i - 1]);
  }
  return gain;
}

// What most track tools report: every rise and every fall added up.
AltitudeGain::Gain EveryRise(const std::vector<OutdoorSampleData>& samples) {
  // Counts each whole-metre noise step in the raw altitudes, and the printout sets it beside the
  // reference.
  AltitudeGain::Gain gain;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    const double step = samples[i].altitude - samples[i - 1].altitude;
    (step > 0 ? gain.ascent : gain.descent) += std::fabs(step);
  }
  return gain;
}

// The signed difference in per cent of the reference: 105 against 100 gives +5.
double PerCent(double value, double reference) {
  return (value - reference) / reference * 100;
}

TEST(TrackStatisticsTest, AscentAndDescentStayWithinFivePerCentOfTheNoiseFreeProfile) {
  struct Model {
    const char* name;
    AltitudeNoise noise;
  };
  // Three noise models times three seeds gives nine walks.
  const Model models[] = {{"white noise, sigma 1 m", {1, 0}},
                          {"correlated noise, sigma 3 m over 10 s", {3, 10}},
                          {"correlated noise, sigma 3 m over 60 s", {3, 60}}};
  for (const Model& model : models) {
    for (const std::uint32_t seed : {1u, 2u, 3u}) {
      WalkPlan plan;
      plan.seed = seed;
      plan.altitude = model.noise;
      // Jittered positions as well, so the altitude figures are tested on points the speed and
      // stop filters also see.
      plan.positionSigma = 3;
      const auto track = Walk(plan);
      const auto reference = ReferenceGain(track.trueAltitude);
      const TrackStatistics statistics(track.samples, &track.times);
      const double ascent = *statistics.Figures().ascentM;
      const double descent = *statistics.Figures().descentM;
      const auto naive = EveryRise(track.samples);
      std::printf(
          "%s, seed %u: reference ascent %.0f m, descent %.0f m; Trailmill %.0f m (%+.1f %%), "
          "%.0f m (%+.1f %%); every rise %.0f m (%+.1f %%), %.0f m (%+.1f %%)\n",
          model.name, seed, reference.ascent, reference.descent, ascent,
          PerCent(ascent, reference.ascent), descent, PerCent(descent, reference.descent),
          naive.ascent, PerCent(naive.ascent, reference.ascent), naive.descent,
          PerCent(naive.descent, reference.descent));
      // Each figure may differ from the noise-free reference by 5 % of it.
      EXPECT_NEAR(ascent, reference.ascent, 0.05 * reference.ascent) << model.name << " " << seed;
      EXPECT_NEAR(descent, reference.descent, 0.05 * reference.descent)
          << model.name << " " << seed;
    }
  }
}
// GeographicLib's own sum over the samples with a position of their own.
double GeodesicSum(const std::vector<OutdoorSampleData>& samples,
                   const std::vector<SampleTime>& times) {
  // Skips repeats and 0°/0° points as the statistics do, and takes GeographicLib's Inverse for
  // every step, short or long.
  const GeographicLib::Geodesic& earth = GeographicLib::Geodesic::WGS84();
  double sum = 0;
  const OutdoorSampleData* previous = nullptr;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // times must have an entry per sample, as the test's caller gives it.
    if (times[i].IsRepeat() || (samples[i].latitude == 0 && samples[i].longitude == 0)) {
      continue;
    }
    if (previous != nullptr) {
      double s12 = 0;
      earth.Inverse(previous->latitude, previous->longitude, samples[i].latitude,
                    samples[i].longitude, s12);
      sum += s12;
    }
    previous = &samples[i];
  }
  return sum;
}

TEST(TrackStatisticsTest, DistanceIsTheGeodesicSumOverThePointsWithAPositionOfTheirOwn) {
  WalkPlan plan;
  plan.positionSigma = 3;
  auto track = Walk(plan);
  // A repeat of the point before and a point without a fix take no part.
  track.samples[100] = track.samples[99];
  // Marked with the kRepeat flag at the time of the sample before.
  track.times[100] = {track.times[99].utcSeconds, SampleTime::kRepeat, 0};
  // 0°/0° is the placeholder for a point without a position.
  track.samples[200].latitude = track.samples[200].longitude = 0;
  // Far from the walk: a jump of hundreds of kilometres between two fixes still counts.
  track.samples.push_back({1, 2, -33.8688, 151.2093, 0, 0, 3});
  // The far point gets a time one second later, so the times still have one entry per sample. Its
  // step is longer than kChordLimit, so the full geodesic is taken.
  track.times.push_back({track.times.back().utcSeconds + 1, 0, 0});
  const TrackStatistics statistics(track.samples, &track.times);
  const double reference = GeodesicSum(track.samples, track.times);
  std::printf("distance %.3f m, GeographicLib %.3f m\n", statistics.Figures().distanceM, reference);
  // A relative tolerance of 1e-5 allows for the chord approximation on the short steps.
  EXPECT_NEAR(statistics.Figures().distanceM, reference, reference * 1e-5);
  // Two fewer points: the repeat and the 0°/0° sample.
  EXPECT_EQ(statistics.Figures().points, track.samples.size() - 2);
  // The last profile row carries the whole distance.
  EXPECT_EQ(statistics.Profile().back().distanceM, statistics.Figures().distanceM);
}

TEST(TrackStatisticsTest, ATenMinuteStopWithJitterIsNotMovingTime) {
  // Walking speeds from a stroll to a ride; the stop's fixes wander 3 m on each axis, drifting
  // as a unit's do, or jumping from second to second.
  for (const double speed : {0.8, 1.3, 3.0, 6.0})
    for (const double correlation : {20.0, 0.0}) {
      // Four speeds times two jitter models gives eight walks of an hour with a ten-minute stop.
      WalkPlan plan;
      plan.positionCorrelation = correlation;
      plan.seconds = 3600;
      plan.speed = speed;
      plan.positionSigma = 3;
      plan.stopAt = 1500;
      plan.stopSeconds = 600;
      const auto track = Walk(plan);
      const TrackFigures figures = TrackStatistics(track.samples, &track.times).Figures();
      std::printf(
          "speed %.1f m/s, jitter over %.0f s: moving %.0f s, truly %.0f s; average %.2f km/h\n",
          speed, correlation, *figures.movingTimeS, track.trueMovingSeconds,
          *figures.avgMovingSpeedKmh);
      // Moving time may differ from the simulated one by up to 30 s.
      EXPECT_NEAR(*figures.movingTimeS, track.trueMovingSeconds, 30) << speed << " " << correlation;
      // 3600 samples, one per second from 0 to 3599.
      EXPECT_EQ(*figures.durationS, 3599);
      // The tolerance is the larger of 1 km/h and 10 %. For example, 2.88 km/h at 0.8 m/s is held
      // to 1 km/h, and 21.6 km/h at 6 m/s to 2.16.
      EXPECT_NEAR(*figures.avgMovingSpeedKmh, speed * 3.6, std::max(1.0, speed * 3.6 * 0.1))
          << speed << " " << correlation;
    }
}

TEST(TrackStatisticsTest, AFixFarOffTheTrackDoesNotBecomeTheMaximumSpeed) {
  WalkPlan plan;
  plan.seconds = 1800;
  plan.speed = 1.5;
  plan.positionSigma = 3;
  auto track = Walk(plan);
  const double clean = *TrackStatistics(track.samples, &track.times).Figures().maxSpeedKmh;
  // 500 m north of where the walker is, for one fix.
  track.samples[900].latitude += 500.0 / 111'200;
  // One point moved 500 m and back implies a speed far above walking, so the filter must reject
  // it.
  const double withSpike = *TrackStatistics(track.samples, &track.times).Figures().maxSpeedKmh;
  std::printf("maximum speed %.2f km/h, with a fix 500 m off %.2f km/h, walking %.2f km/h\n", clean,
              withSpike, plan.speed * 3.6);
  // The spike may move the maximum by at most 0.5 km/h.
  EXPECT_NEAR(withSpike, clean, 0.5);
  EXPECT_NEAR(clean, plan.speed * 3.6, 2.0);  // the drift of 3 m fixes over 20 s
  // A sprint of a minute in the walk is the maximum.
  for (std::size_t i = 1; i < track.samples.size(); ++i) {
    // For i from 1201 to 1260, every later sample is shifted about 3 m north. The shifts add up,
    // so that minute moves an extra 3 m/s northwards and the rest of the walk ends up about 180 m
    // north.
    const double extra = i > 1200 && i <= 1260 ? 3.0 / 111'200 : 0;
    for (std::size_t k = i; k < track.samples.size(); ++k) {
      track.samples[k].latitude += extra;
    }
  }
  const double sprint = *TrackStatistics(track.samples, &track.times).Figures().maxSpeedKmh;
  std::printf("with a minute 3 m/s faster northwards: %.2f km/h\n", sprint);
  EXPECT_GT(sprint, clean + 5);
}

TEST(TrackStatisticsTest, WithoutTimesOnlyTheFiguresOfThePlacesAreGiven) {
  WalkPlan plan;
  plan.seconds = 600;
  const auto track = Walk(plan);
  // One entry short, so it counts as no times.
  const std::vector<SampleTime> wrongLength(track.times.begin(), track.times.end() - 1);
  for (const std::vector<SampleTime>* times :
       {static_cast<const std::vector<SampleTime>*>(nullptr), &wrongLength}) {
    const TrackStatistics statistics(track.samples, times);
    const TrackFigures& figures = statistics.Figures();
    EXPECT_FALSE(statistics.HasTimes());
    EXPECT_FALSE(figures.durationS || figures.movingTimeS || figures.avgMovingSpeedKmh ||
                 figures.maxSpeedKmh);
    EXPECT_GT(figures.distanceM, 0);
    EXPECT_TRUE(figures.ascentM && figures.descentM && figures.minAltitudeM &&
                figures.maxAltitudeM);
    // Without times no profile row gets a UTC second.
    EXPECT_FALSE(statistics.Profile().front().utcSeconds);
  }
}

TEST(TrackStatisticsTest, TracksWithoutPointsOrWithBrokenTimesGiveNoFigureTheyCannotHave) {
  // No samples, and only samples without a fix (the placeholders of a log not downloaded).
  for (const auto& samples :
       {std::vector<OutdoorSampleData>{}, std::vector<OutdoorSampleData>(5)}) {
    const std::vector<SampleTime> times(samples.size());
    // Value-initialised samples lie at 0°/0°, so they give no point at all, and no figure that
    // needs a point is set.
    const TrackFigures figures = TrackStatistics(samples, &times).Figures();
    EXPECT_EQ(figures.points, 0u);
    EXPECT_EQ(figures.distanceM, 0);
    EXPECT_FALSE(figures.durationS || figures.ascentM || figures.minAltitudeM);
  }
  // Times the unit got wrong, or that run backwards, are not used; the places still are.
  std::vector<OutdoorSampleData> samples{
      {1, 2, 47.0, 8.0, 0, 0, 400}, {1, 2, 47.001, 8.0, 0, 0, 410}, {1, 2, 47.002, 8.0, 0, 0, 420}};
  // The first time is flagged kNoTime and dropped. The third goes back before 200 and is dropped.
  // That leaves one timed point, so the duration is 0.
  const std::vector<SampleTime> times{{100, SampleTime::kNoTime, 0}, {200, 0, 0}, {150, 0, 0}};
  const TrackStatistics statistics(samples, &times);
  EXPECT_EQ(*statistics.Figures().durationS, 0);
  EXPECT_FALSE(statistics.Profile()[0].utcSeconds);
  EXPECT_EQ(statistics.Profile()[1].utcSeconds, 200);
  EXPECT_FALSE(statistics.Profile()[2].utcSeconds);
  // Two steps of 0.001° latitude are about 111.2 m each.
  EXPECT_NEAR(statistics.Figures().distanceM, 222.4, 0.5);
}

}  // namespace
}  // namespace Halvo::Outdoor::Track
