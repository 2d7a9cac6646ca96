// SPDX-License-Identifier: LGPL-3.0-or-later
// The port list and the COM number lookups of a settings file with twenty thousand "Port
// Names" entries, as "trailmill-cli ports" and the search ask them: every entry's node is
// looked at once, and the file is read once while it does not change.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/serial/PortInfo.h"
#include "platform/serial/PortNames.h"

namespace {

namespace fs = std::filesystem;
using Halvo::Communication::PortInfo;
using Halvo::Communication::PortNames;

constexpr int kEntries = 20000;

fs::path SettingsWithManyNames() {
  const fs::path file =
      fs::temp_directory_path() / ("port-names-bench-" + std::to_string(::getpid()) + ".ini");
  std::ofstream out(file, std::ios::trunc);
  out << "[Port Names]\n";
  for (int i = 0; i < kEntries; ++i) {
    out << "COM" << 1000 + i << "=/dev/nonexistent-bench-" << i << "\n";
  }
  out << "COM200=/dev/null\n";
  return file;
}

// The list of present ports (the one entry that exists), then each listed port's node.
void ListThenResolve(benchmark::State& state) {
  const fs::path file = SettingsWithManyNames();
  const PortNames names(file);
  std::vector<PortInfo> ports;
  for (auto _ : state) {
    Halvo::Communication::EnumeratePorts(ports, false, names, {});
    for (const PortInfo& port : ports) {
      benchmark::DoNotOptimize(names.PathOf(port.m_portNumber));
    }
  }
  state.SetLabel(std::to_string(ports.size()) + " present of " + std::to_string(kEntries + 1));
  fs::remove(file);
}
BENCHMARK(ListThenResolve)->Unit(benchmark::kMillisecond);

// A lookup by number, as the comm port makes on every open.
void PathOfOneNumber(benchmark::State& state) {
  const fs::path file = SettingsWithManyNames();
  const PortNames names(file);
  for (auto _ : state) {
    benchmark::DoNotOptimize(names.PathOf(1000 + kEntries / 2));
  }
  fs::remove(file);
}
BENCHMARK(PathOfOneNumber)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
