// SPDX-License-Identifier: GPL-3.0-or-later
// Time from the first search to "device ready" for the sample unit on a 115200-baud line,
// beside the time the bytes alone need on that line, and the peak memory of the run.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "core/events/Events.h"
#include "core/managers/AppManager.h"
#include "core/managers/CoreStart.h"
#include "core/managers/DeviceManager.h"
#include "core/managers/LogManager.h"
#include "platform/ProgramPaths.h"
#include "platform/SettingsFile.h"
#include "simulator/Scenario.h"
#include "simulator/UnitServer.h"
#include "toolkit/FunctorMgr.h"
#include "toolkit/ReceiverQueue.h"

namespace {

using namespace Halvo::Outdoor;
namespace fs = std::filesystem;

// The same rate drives the simulated line and the wire-time estimate below.
constexpr int kBaud = 115200;

// Each iteration builds a new watch, so ready starts false and is set by OnReady once an
// ev_DeviceReadyEvent reaches the proxy.
class ReadyWatch {
 public:
  ReadyWatch() : ready_(this, &ReadyWatch::OnReady) {}
  bool ready = false;

 private:
  void OnReady(const ev_DeviceReadyEvent&) { ready = true; }
  Halvo::SwToolkit::TValueEventObserverProxy<ReadyWatch, ev_DeviceReadyEvent> ready_;
};

void BM_SearchToDeviceReady(benchmark::State& state) {
  const auto paths = Halvo::Platform::ProgramPaths::ForRunningProgram();
  const fs::path root = paths.Executable().parent_path() / "bench-logs";
  // Static, so the address handed to StartManagers stays valid after the benchmark function
  // returns.
  static Halvo::SwToolkit::ReceiverQueue window;
  StartManagers({.window = &window, .logRoot = root});

  const auto scenario = Halvo::Simulator::LoadSampleScenario();
  double wireSeconds = 0;
  for (auto _ : state) {
    // The logs and the log folder are cleared each iteration, so every run reaches "device ready"
    // from the same empty state.
    LogManager::Instance().clear();
    fs::remove_all(root);
    fs::create_directories(root);
    Halvo::Simulator::ServerOptions options;
    options.baud = kBaud;
    Halvo::Simulator::UnitServer server(*scenario.scenario, options);
    std::string error;
    if (!server.Start(error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    Halvo::Platform::SettingsFile settings(paths.SettingsFile());
    // The settings map COM210 to the simulator's device and force port 210, so the search finds
    // the simulated unit.
    settings.WriteString("Port Names", "COM210", server.DevicePath());
    settings.WriteInteger("Port Settings", "ForcePortNr", 210);

    ReadyWatch watch;
    const auto start = std::chrono::steady_clock::now();
    AppManager::Instance().Connect();
    // RunUntil processes the window queue until the flag is set, or gives up after five minutes.
    // If it gives up, the benchmark is skipped with an error.
    if (!window.RunUntil([&] { return watch.ready; }, std::chrono::minutes(5))) {
      state.SkipWithError("the unit never became ready");
      return;
    }
    // UseManualTime makes this measured span, from Connect to ready, the reported time.
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    const auto stats = server.Stats();
    // Ten bits per byte on the line: for example, 11520 bytes in both directions at 115200 baud
    // take 1 second. Each iteration overwrites the value, so the last one is reported.
    wireSeconds = static_cast<double>(stats.bytesReceived + stats.bytesSent) * 10.0 / kBaud;
    state.counters["bytes_to_unit"] = static_cast<double>(stats.bytesReceived);
    state.counters["bytes_from_unit"] = static_cast<double>(stats.bytesSent);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["wire_s"] = wireSeconds;
  // On Linux, ru_maxrss is in kilobytes, so dividing by 1024 gives MiB.
  state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.counters["logs"] = static_cast<double>(scenario.scenario->logs.size());
}
BENCHMARK(BM_SearchToDeviceReady)->UseManualTime()->Iterations(2)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
