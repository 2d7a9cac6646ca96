// SPDX-License-Identifier: GPL-3.0-or-later
// The track window of the largest log a unit can hold (65 535 points, with times): the first
// complete frame (map with cached tiles, both profiles, statistics) from the stored log,
// redraws while panning and zooming, and the window's memory. Targets: 100 ms, 16 ms, 20 MB.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QKeyEvent>
#include <QNetworkDiskCache>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "core/track/tests/SyntheticTrack.h"
#include "gui/MapView.h"
#include "gui/TileLoader.h"
#include "gui/TrackWindow.h"
#include "gui/tests/TileServer.h"
#include "gui/trackview/TileSet.h"
#include "storage/OutdoorLog.h"

namespace Halvo::Outdoor {
namespace {

// Never contacted: every tile the window wants is in the cache beforehand.
const QString kTiles = QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png");

struct Fixture {
  QTemporaryDir folder;
  std::string logFile;
  TileSource source;

  Fixture() {
    logFile = folder.filePath(QStringLiteral("largest.dat")).toStdString();
    Track::Testing::WalkPlan plan;
    plan.seconds = 65535;
    plan.positionSigma = 3;
    plan.altitude = {3, 10};
    plan.stopAt = 30000;
    plan.stopSeconds = 600;
    const Track::Testing::SyntheticTrack track = Track::Testing::Walk(plan);
    {
      OutdoorLog log(logFile);
      log.LogName().Set("Largest log");
      log.LogStatus().Set(LogStatusValue::kDownloaded);
      log.Samples().Set(track.samples);
      log.SampleTimes().Set(track.times);
      log.Save();
    }
    source = {kTiles, true, folder.filePath(QStringLiteral("tiles")), 15000};
    FillCache();
  }

  // The tiles of the first view and one ring, as a tile server would have left them.
  void FillCache() {
    auto window = Open();
    const MapView* map = window->Map();
    const QByteArray png = Testing::TileServer::PlainTile();
    QNetworkDiskCache cache;
    cache.setCacheDirectory(source.cacheFolder);
    for (int steps : {0, 1, 2, 3}) {
      const int zoom = TrackView::TileZoomFor(map->Viewport().Zoom() + steps, 1.0);
      TrackView::MapViewport view = map->Viewport();
      view.SetZoom(zoom);
      for (const TrackView::TileIndex& t : TrackView::TilesAround(view, zoom, 2)) {
        QNetworkCacheMetaData meta;
        meta.setUrl(TileAddress(source.urlTemplate, t));
        meta.setSaveToDisk(true);
        meta.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(7));
        QIODevice* device = cache.prepare(meta);
        device->write(png);
        cache.insert(device);
      }
    }
  }

  std::unique_ptr<TrackWindow> Open() const {
    OutdoorLog log(logFile);
    return Open(log);
  }

  std::unique_ptr<TrackWindow> Open(OutdoorLog& log) const {
    auto window = std::make_unique<TrackWindow>(
        SnapshotOf(log), source, QStringLiteral("© OpenStreetMap contributors"), nullptr);
    window->resize(1000, 720);
    window->show();
    return window;
  }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

std::size_t HeapBytes() {
  return mallinfo2().uordblks;
}

long ResidentKb() {
  std::ifstream status("/proc/self/statm");
  long pages = 0, resident = 0;
  status >> pages >> resident;
  return resident * 4;
}

void BM_FirstCompleteFrame(benchmark::State& state) {
  Fixture& fixture = Shared();
  for (auto _ : state) {
    auto window = fixture.Open();
    const QPixmap frame = window->grab();  // map, profiles and statistics, drawn once
    benchmark::DoNotOptimize(frame.cacheKey());
    state.PauseTiming();
    window.reset();
    QApplication::processEvents();
    state.ResumeTiming();
  }
  state.SetLabel("65535 points, target 100 ms");
}
BENCHMARK(BM_FirstCompleteFrame)->Unit(benchmark::kMillisecond)->Iterations(15);

// Of the first frame: the stored log read, its statistics computed and the drawing's copy made.
void BM_SnapshotOfTheLog(benchmark::State& state) {
  Fixture& fixture = Shared();
  for (auto _ : state) {
    OutdoorLog log(fixture.logFile);
    const TrackSnapshot snapshot = SnapshotOf(log);
    benchmark::DoNotOptimize(snapshot.series->Size());
  }
}
BENCHMARK(BM_SnapshotOfTheLog)->Unit(benchmark::kMillisecond)->Iterations(15);

// Of which: reading the stored log, and the statistics alone.
void BM_ReadTheLog(benchmark::State& state) {
  Fixture& fixture = Shared();
  for (auto _ : state) {
    OutdoorLog log(fixture.logFile);
    benchmark::DoNotOptimize(log.Samples().Get().size() + log.SampleTimes().Get().size());
  }
}
BENCHMARK(BM_ReadTheLog)->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_StatisticsOfTheLog(benchmark::State& state) {
  OutdoorLog log(Shared().logFile);
  const std::vector<OutdoorSampleData> samples = log.Samples().Get();
  const std::vector<SampleTime> times = log.SampleTimes().Get();
  for (auto _ : state) {
    const Track::TrackStatistics statistics(samples, &times);
    benchmark::DoNotOptimize(statistics.Figures().distanceM);
  }
}
BENCHMARK(BM_StatisticsOfTheLog)->Unit(benchmark::kMillisecond)->Iterations(15);

// One step of a user's pan or zoom, then the map drawn again.
void Redraw(benchmark::State& state, bool zoom) {
  auto window = Shared().Open();
  MapView* map = window->Map();
  QImage image(map->size(), QImage::Format_ARGB32_Premultiplied);
  int step = 0;
  for (auto _ : state) {
    if (zoom) {
      const QPointF at(map->width() * 0.5 + (step % 5) * 20, map->height() * 0.5);
      const int delta = (step / 3) % 2 == 0 ? 120 : -120;  // three levels in, three out
      QWheelEvent wheel(at, map->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, {},
                        Qt::NoScrollPhase, false);
      QApplication::sendEvent(map, &wheel);
    } else {
      QKeyEvent key(QEvent::KeyPress, (step / 8) % 2 == 0 ? Qt::Key_Right : Qt::Key_Left, {});
      QApplication::sendEvent(map, &key);
    }
    ++step;
    map->render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
  state.SetLabel(zoom ? "zoom by the wheel, target 16 ms" : "pan, target 16 ms");
}
void BM_RedrawWhilePanning(benchmark::State& state) {
  Redraw(state, false);
}
void BM_RedrawWhileZooming(benchmark::State& state) {
  Redraw(state, true);
}
BENCHMARK(BM_RedrawWhilePanning)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawWhileZooming)->Unit(benchmark::kMillisecond);

// What the open window holds: heap bytes in use (malloc's count) and resident memory, before
// and after opening it with its first frame. The log itself is the log library's, loaded
// before. The first round loads what any window needs once (fonts, styles); the figures are
// of the last. Resident memory counts the peak of the opening too (the statistics' working
// copies), which the process keeps for its next use.
void BM_WindowMemory(benchmark::State& state) {
  Fixture& fixture = Shared();
  OutdoorLog log(fixture.logFile);
  benchmark::DoNotOptimize(log.Samples().Get().size() + log.SampleTimes().Get().size());
  double heapMb = 0, residentMb = 0;
  for (auto _ : state) {
    QApplication::processEvents();
    malloc_trim(0);
    const std::size_t heap = HeapBytes();
    const long resident = ResidentKb();
    auto window = fixture.Open(log);
    window->grab();
    QApplication::processEvents();
    heapMb = (static_cast<double>(HeapBytes()) - static_cast<double>(heap)) / 1e6;
    residentMb = static_cast<double>(ResidentKb() - resident) / 1024;
    window.reset();
    QApplication::processEvents();
  }
  state.counters["heap_MB"] = heapMb;
  state.counters["resident_MB"] = residentMb;
  state.SetLabel("target 20 MB");
}
BENCHMARK(BM_WindowMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace Halvo::Outdoor

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
