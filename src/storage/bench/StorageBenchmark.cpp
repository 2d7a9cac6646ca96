// SPDX-License-Identifier: GPL-3.0-or-later
// Figures of the log storage: saving and loading a long track, and what every connection of
// the unit costs: opening each stored log and reading its start time.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "storage/OutdoorLog.h"
#include "toolkit/Diagnostics.h"

namespace {

using Halvo::Outdoor::OutdoorLog;
using Halvo::Outdoor::OutdoorSampleData;
using Halvo::SwToolkit::time_type;

constexpr int kSamples = 10000;
constexpr int kStoredLogs = 1000;
// Stored logs hold an hour's track each; their samples stay on disk while start times are read.
constexpr int kSamplesPerStoredLog = 1000;

std::filesystem::path Folder(const std::string& name) {
  const auto folder = std::filesystem::temp_directory_path() /
                      ("trailmill-storage-bench-" + std::to_string(::getpid())) / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

std::vector<OutdoorSampleData> Track(int count) {
  std::vector<OutdoorSampleData> samples(count);
  for (int i = 0; i < count; ++i) {
    samples[i] = {1.0, 2.0, 60.5 + i * 1e-5, 24.25 - i * 1e-5, 7.0, -3.0, 100.0 + i % 50};
  }
  return samples;
}

// A downloaded log as the log library keeps it.
void StoreLog(const std::string& path, int samples, int index) {
  OutdoorLog log(path);
  log.LogStatus().Set(1);
  log.Ignore().Set(0);
  log.LogName().Set("02.05.2006 10:12:00");
  log.LogFileName().Set(path.c_str());
  log.StartTime().Set(time_type{2006, 5, 2, 10, 12, static_cast<std::int16_t>(index % 60), 0});
  log.Duration().Set(3725);
  log.Distance().Set(12500.5);
  log.Samples().Set(Track(samples));
}

void BM_SaveLogWith10000Samples(benchmark::State& state) {
  const std::string path = (Folder("save") / "log.dat").string();
  StoreLog(path, kSamples, 0);
  OutdoorLog log(path);
  const auto track = Track(kSamples);
  for (auto _ : state) {
    log.Samples().Set(track);
    if (!log.Save()) {
      state.SkipWithError("save failed");
    }
  }
  state.SetBytesProcessed(state.iterations() * kSamples * sizeof(OutdoorSampleData));
}
BENCHMARK(BM_SaveLogWith10000Samples)->Unit(benchmark::kMillisecond);

void BM_LoadLogWith10000Samples(benchmark::State& state) {
  const std::string path = (Folder("load") / "log.dat").string();
  StoreLog(path, kSamples, 0);
  for (auto _ : state) {
    OutdoorLog log(path);
    const auto samples = log.Samples().Get();
    if (samples.size() != kSamples) {
      state.SkipWithError("samples lost");
    }
    benchmark::DoNotOptimize(samples.data());
  }
  state.SetBytesProcessed(state.iterations() * kSamples * sizeof(OutdoorSampleData));
}
BENCHMARK(BM_LoadLogWith10000Samples)->Unit(benchmark::kMillisecond);

// Every connection opens all stored logs of the unit and reads their start times; the time
// per log is the figure to watch.
void BM_Open1000StoredLogsAndReadStartTimes(benchmark::State& state) {
  const auto folder = Folder("library");
  std::vector<std::string> paths;
  for (int i = 0; i < kStoredLogs; ++i) {
    paths.push_back((folder / ("0605021012" + std::to_string(1000 + i) + ".dat")).string());
    StoreLog(paths.back(), kSamplesPerStoredLog, i);
  }
  for (auto _ : state) {
    for (const std::string& path : paths) {
      OutdoorLog log(path);
      const time_type start = log.StartTime().Get();
      if (start.year != 2006) {
        state.SkipWithError("start time lost");
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kStoredLogs);
  state.counters["per_log"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kStoredLogs),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Open1000StoredLogsAndReadStartTimes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  Halvo::Diagnostics::SetErrorLogPath("/dev/null");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                              ("trailmill-storage-bench-" + std::to_string(::getpid())));
  return 0;
}
