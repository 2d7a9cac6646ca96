// SPDX-License-Identifier: LGPL-3.0-or-later
// How long the search for the unit takes with the default pauses and time-out of the
// settings file: with the unit on "LastGoodPort", and with no last port and the unit behind
// three silent ports (pseudo-terminals that never answer, named in "Port Names"). The
// simulated unit paces its answers at 115200 baud, as a real line would.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "device/transport/DeviceSearch.h"
#include "device/transport/PortSettings.h"
#include "device/transport/SerialPort.h"
#include "platform/SettingsFile.h"
#include "simulator/UnitServer.h"
#include "testing/PtyPeer.h"

namespace {

using Halvo::Simulator::Scenario;
using Halvo::Simulator::ServerOptions;
using Halvo::Simulator::UnitServer;
using Halvo::Testing::PtyPeer;

constexpr int kUnitPort = 250;
constexpr int kSilentPorts[] = {241, 242, 243};

// The unit, the silent lines and their names, for the whole program.
class Bench {
 public:
  Bench() : m_unit(Scenario{}, ServerOptions{115200, {}, 200}) {
    std::string error;
    if (!m_unit.Start(error)) {
      std::fprintf(stderr, "simulated unit: %s\n", error.c_str());
      return;
    }
    Halvo::Testing::NamePort(kUnitPort, m_unit.DevicePath());
    for (std::size_t i = 0; i < std::size(kSilentPorts); ++i) {
      Halvo::Testing::NamePort(kSilentPorts[i], m_silent[i].Path());
    }
  }
  ~Bench() {
    Halvo::Testing::ForgetPort(kUnitPort);
    for (int number : kSilentPorts) {
      Halvo::Testing::ForgetPort(number);
    }
  }

  // Defaults for the pauses; the last port as given (-1: none).
  void Prepare(TSerialPort& port, int lastGoodPort) {
    Halvo::Platform::SettingsFile settings(port.GetSettingsFile());
    for (const std::string& key : settings.ReadKeys(TPortSettings::kSection)) {
      settings.DeleteKey(TPortSettings::kSection, key);
    }
    if (lastGoodPort != -1) {
      settings.WriteInteger(TPortSettings::kSection, "LastGoodPort", lastGoodPort);
    }
  }

 private:
  UnitServer m_unit;
  PtyPeer m_silent[std::size(kSilentPorts)];
};

Bench& TheBench() {
  static Bench bench;
  return bench;
}

void Search(benchmark::State& state, int lastGoodPort) {
  TheBench();
  TSerialPort port;
  std::vector<std::string> listed;
  port.GetAvailablePorts(listed, false, false, false);
  std::string ports;
  for (const std::string& entry : listed) {
    ports += (ports.empty() ? "" : " ") + entry;
  }
  state.SetLabel(ports);
  for (auto _ : state) {
    state.PauseTiming();
    port.ClosePort();
    TheBench().Prepare(port, lastGoodPort);
    state.ResumeTiming();
    const int found = SearchConnectR7(port);
    if (found != kUnitPort) {
      state.SkipWithError("the unit was not found");
      break;
    }
  }
}

void BM_SearchUnitOnLastGoodPort(benchmark::State& state) {
  Search(state, kUnitPort);
}
void BM_SearchUnitBehindThreeSilentPorts(benchmark::State& state) {
  Search(state, -1);
}

BENCHMARK(BM_SearchUnitOnLastGoodPort)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);
BENCHMARK(BM_SearchUnitBehindThreeSilentPorts)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
