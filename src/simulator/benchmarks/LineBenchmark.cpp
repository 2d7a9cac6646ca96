// SPDX-License-Identifier: GPL-3.0-or-later
// How closely the simulated unit keeps to the time a real serial line needs: a host that
// fetches a whole log in batches of 8 items over the pseudo-terminal, at 115200 baud.
// Prints the time, the bytes on the line both ways and the ratio to their wire time
// (bytes x 10 / baud); whatever the ratio exceeds 1 is the simulator's and the
// pseudo-terminal's own overhead, which a download benchmark of the library includes.
#include <benchmark/benchmark.h>

#include <chrono>

#include "simulator/SyntheticLog.h"
#include "simulator/UnitServer.h"
#include "testing/HandBuilt.h"
#include "testing/PtyClient.h"

namespace Halvo::Simulator::Testing {
using namespace ::Halvo::Testing;
namespace {

constexpr int kBaud = 115200;

void FetchLogInBatches(benchmark::State& state) {
  const auto points = static_cast<std::size_t>(state.range(0));
  Scenario scenario;
  scenario.logs = {MakeSyntheticLog(1, 1, points)};
  UnitServer server(scenario, ServerOptions{kBaud, {}});
  std::string error;
  if (!server.Start(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  PtyClient client(server.DevicePath());
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::int16_t id = 1;
    for (std::size_t first = 0; first < points; first += 8) {
      const std::size_t count = std::min<std::size_t>(8, points - first);
      const Bytes request = ItalkPackage(
          0x47, id, {std::uint8_t(first >> 8), std::uint8_t(first), 0, std::uint8_t(count), 0, 1});
      id = static_cast<std::int16_t>(id % 100 + 1);
      client.Write(request);
      const std::size_t answerSize = 25 + 4 + 30 * count;
      if (client.Read(answerSize, std::chrono::seconds(2)).size() != answerSize) {
        state.SkipWithError("short answer");
        return;
      }
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const LineStats stats = server.Stats();
  const double bytes = static_cast<double>(stats.bytesReceived + stats.bytesSent);
  const double wireSeconds = bytes * 10 / kBaud;
  state.counters["seconds"] = seconds;
  state.counters["bytes_to_unit"] = static_cast<double>(stats.bytesReceived);
  state.counters["bytes_from_unit"] = static_cast<double>(stats.bytesSent);
  state.counters["wire_seconds"] = wireSeconds;
  state.counters["ratio"] = seconds / wireSeconds;
}

BENCHMARK(FetchLogInBatches)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
}  // namespace Halvo::Simulator::Testing

BENCHMARK_MAIN();
