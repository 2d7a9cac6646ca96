// SPDX-License-Identifier: GPL-3.0-or-later
#include <benchmark/benchmark.h>

#include "core/track/TrackStatistics.h"
#include "core/track/tests/SyntheticTrack.h"

namespace Halvo::Outdoor::Track {
namespace {

// The most points a log can hold (the unit counts them in 16 bits), with position jitter,
// correlated altitude noise and a stop, so every filter does its full work.
void BM_StatisticsOfTheLargestLog(benchmark::State& state) {
  Testing::WalkPlan plan;
  plan.seconds = 65535;
  plan.positionSigma = 3;
  plan.altitude = {3, 10};
  plan.stopAt = 30000;
  plan.stopSeconds = 600;
  const Testing::SyntheticTrack track = Testing::Walk(plan);
  for (auto _ : state) {
    const TrackStatistics statistics(track.samples, &track.times);
    benchmark::DoNotOptimize(statistics.Figures().distanceM);
  }
  state.SetLabel("65535 points, target 20 ms");
}
BENCHMARK(BM_StatisticsOfTheLargestLog)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace Halvo::Outdoor::Track

BENCHMARK_MAIN();
