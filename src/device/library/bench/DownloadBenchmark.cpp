// SPDX-License-Identifier: LGPL-3.0-or-later
// Downloads a log of 10 000 points from the simulated unit paced at 115200 baud through the
// loaded library, and compares the time with what the bytes need on the line.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "device/commands/testing/TestUnit.h"
#include "device/library/tests/LoadedLibrary.h"
#include "simulator/UnitServer.h"

namespace {

namespace Sim = Halvo::Simulator;

constexpr int kBaud = 115200;
// Together these give about 2 h 47 min of points: i = 9999 yields hour 6 + 2, minute 46, second
// 39.
constexpr int kPoints = 10000;

// A walk of about three hours, one point every second, on a wavy line.
Sim::Scenario LongLogScenario() {
  Sim::Scenario scenario = R7Testing::GappedIndexUnit();
  Sim::StoredLog log;
  log.slot = 1;
  log.id = 1;
  log.name = "LONG WALK";
  log.start = Sim::UnitTime{2009, 6, 14, 6, 0, 0};
  for (int i = 0; i < kPoints; ++i) {
    Sim::LogItem item;
    const int seconds = i;
    // Seconds since the 06:00 start are split into hours, minutes and seconds; for example i =
    // 3725 gives 07:02:05.
    item.time = Sim::UnitTime{2009, 6, 14, 6 + seconds / 3600, seconds / 60 % 60, seconds % 60};
    // Latitude climbs 90 per point with a wave of at most 2000 either way on top; altitude swings
    // 300 either side of 1200 on a slow sine.
    item.latitude = 463000000 + i * 90 + static_cast<int>(2000 * std::sin(i / 50.0));
    item.longitude = 72000000 + i * 120;
    item.altitude = static_cast<std::int16_t>(1200 + 300 * std::sin(i / 900.0));
    log.items.push_back(item);
  }
  scenario.logs = {log};
  scenario.indexTable.reset();
  return scenario;
}

void DownloadLongLog(benchmark::State& state) {
  auto& lib = R7Testing::TLoadedLibrary::Get();
  if (!lib.Error().empty()) {
    state.SkipWithError(lib.Error().c_str());
    return;
  }
  Sim::ServerOptions options;
  options.baud = kBaud;
  Sim::UnitServer server(LongLogScenario(), options);
  std::string error;
  if (!server.Start(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  R7Testing::UseUnitOnPort(server.DevicePath());
  // Closing makes the next call search again, so the library finds the unit on the port just set.
  lib.ClosePort();
  r7_track_header header{};
  // Checking PointCount against kPoints confirms the log was served as built before the point
  // array is sized from it.
  if (lib.GetTrackHeader(1, &header) != 0 || header.PointCount != kPoints) {
    state.SkipWithError("the log header could not be read");
    return;
  }
  std::vector<r7_track_point> points(static_cast<std::size_t>(header.PointCount));
  for (auto _ : state) {
    const Sim::LineStats before = server.Stats();
    const auto start = std::chrono::steady_clock::now();
    const int result = lib.GetTrackPoints(1, points.data());
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    const Sim::LineStats after = server.Stats();
    if (result != 0) {
      state.SkipWithError("the download failed");
      break;
    }
    const auto toUnit = after.bytesReceived - before.bytesReceived;
    const auto toHost = after.bytesSent - before.bytesSent;
    // Each byte takes ten bit times on the line (start, eight data, stop), so 11520 bytes at
    // 115200 baud give 1.0 s of wire time; a ratio above 1 is time spent beyond the line.
    const double wire = static_cast<double>(toUnit + toHost) * 10.0 / kBaud;
    // UseManualTime makes the benchmark report this measured download time instead of its own
    // timing of the loop.
    state.SetIterationTime(took.count());
    state.counters["seconds"] = took.count();
    state.counters["bytes_to_unit"] = static_cast<double>(toUnit);
    state.counters["bytes_to_host"] = static_cast<double>(toHost);
    state.counters["wire_seconds"] = wire;
    state.counters["ratio"] = took.count() / wire;
    std::printf(
        "download of %d points at %d baud: %.3f s; bytes host->unit %llu, unit->host "
        "%llu; wire time %.3f s; ratio %.4f\n",
        header.PointCount, kBaud, took.count(), static_cast<unsigned long long>(toUnit),
        static_cast<unsigned long long>(toHost), wire, took.count() / wire);
  }
  lib.ClosePort();
}

BENCHMARK(DownloadLongLog)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
