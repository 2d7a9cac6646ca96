// SPDX-License-Identifier: GPL-3.0-or-later
// The Google Earth status is computed on every mouse move over the focused grid row. These
// figures show what that costs with the files already read (warm) and on a fresh host
// (cold), on a system whose package database lists a few thousand packages.
#include <benchmark/benchmark.h>

#include <string>

#include "core/managers/GEStatus.h"
#include "platform/earth/LinuxEarthHost.h"
#include "platform/version/testing/FakeTree.h"

namespace {

using namespace Halvo::Outdoor;
using Halvo::Platform::LinuxEarthHost;
using Halvo::Testing::FakeTree;

constexpr int kPackages = 3000;
constexpr int kFilesPerPackage = 60;

// Both editions installed through packages among many others, Pro associated with ".kml".
void Fill(const FakeTree& t) {
  t.MakeFolder("/home/alice");
  t.MakeFolder("/home/bob");
  for (int p = 0; p < kPackages; ++p) {
    std::vector<std::string> files;
    for (int f = 0; f < kFilesPerPackage; ++f) {
      files.push_back("/usr/share/pkg" + std::to_string(p) + "/file" + std::to_string(f));
    }
    t.InstallPackage("pkg" + std::to_string(p), "1.0-" + std::to_string(p), files);
  }
  for (const char* edition : {"pro", "free"}) {
    const std::string program = std::string("/opt/google/earth/") + edition + "/googleearth";
    t.WriteProgram(program, "");
    t.InstallPackage(std::string("google-earth-") + edition, "7.3.6.10201-r0", {program});
  }
  t.Write("/home/alice/.config/Google/GoogleEarthPro.conf",
          "[General]\ncurrentVersion=7.3.6\nKMLPath=/home/alice/kml\n");
  t.Write("/usr/share/applications/google-earth-pro.desktop",
          "[Desktop Entry]\nExec=/opt/google/earth/pro/google-earth-pro %f\n");
  t.Write("/usr/share/applications/mimeinfo.cache",
          "[MIME Cache]\napplication/vnd.google-earth.kml+xml=google-earth-pro.desktop;\n");
}

const FakeTree& BusySystem() {
  static const FakeTree tree("gestatus-bench");
  static const bool filled = (Fill(tree), true);
  (void)filled;
  return tree;
}

void WarmStatus(benchmark::State& state) {
  LinuxEarthHost host(BusySystem().Roots());
  ComputeGEStatus(host);
  for (auto _ : state) {
    const GEStatus status = ComputeGEStatus(host);
    benchmark::DoNotOptimize(status.pro.associated);
  }
}
BENCHMARK(WarmStatus)->Unit(benchmark::kMicrosecond);

void ColdStatus(benchmark::State& state) {
  for (auto _ : state) {
    LinuxEarthHost host(BusySystem().Roots());
    const GEStatus status = ComputeGEStatus(host);
    benchmark::DoNotOptimize(status.pro.associated);
  }
}
BENCHMARK(ColdStatus)->Unit(benchmark::kMillisecond);

// This computer as it is.
void ThisComputerStatus(benchmark::State& state) {
  LinuxEarthHost host;
  for (auto _ : state) {
    const GEStatus status = ComputeGEStatus(host);
    benchmark::DoNotOptimize(status.pro.exists);
  }
}
BENCHMARK(ThisComputerStatus)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
