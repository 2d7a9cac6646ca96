// SPDX-License-Identifier: GPL-3.0-or-later
// The track window of one stored log, drawn once and saved as a PNG: what scripts/run shows of
// the track view when there is no display. It reads a copy of the log (the original stays
// untouched) and the map settings of the program's settings file.
//
//   trailmill_track_shot --log FILE.dat --settings trailmill.ini --out FILE.png
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <string>

#include "gui/MapSettings.h"
#include "gui/TileLoader.h"
#include "gui/TrackWindow.h"
#include "storage/OutdoorLog.h"

namespace {

using namespace Halvo::Outdoor;

QString Option(const QStringList& arguments, const QString& name) {
  const qsizetype at = arguments.indexOf(name);
  return at >= 0 && at + 1 < arguments.size() ? arguments[at + 1] : QString();
}

// Lets the map's tiles arrive (or fail) for a while before the picture is taken.
void Settle(const TrackWindow& window, int milliseconds) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < milliseconds &&
         (clock.elapsed() < 300 || window.Tiles()->Requests() > 0)) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList arguments = QApplication::arguments();
  const QString logFile = Option(arguments, QStringLiteral("--log"));
  const QString settingsFile = Option(arguments, QStringLiteral("--settings"));
  const QString out = Option(arguments, QStringLiteral("--out"));
  if (logFile.isEmpty() || settingsFile.isEmpty() || out.isEmpty()) {
    std::fprintf(stderr,
                 "usage: trailmill_track_shot --log FILE.dat --settings FILE.ini --out FILE.png\n");
    return 2;
  }
  QTemporaryDir copyFolder;
  const QString copy = copyFolder.filePath(QStringLiteral("log.dat"));
  if (!copyFolder.isValid() || !QFile::copy(logFile, copy)) {
    std::fprintf(stderr, "trailmill_track_shot: cannot read %s\n", qPrintable(logFile));
    return 1;
  }
  const MapSettings settings{Halvo::Platform::SettingsFile(settingsFile.toStdString())};
  TrackSnapshot snapshot;
  {
    OutdoorLog log(copy.toStdString());
    snapshot = SnapshotOf(log);
  }
  const TileSource source{QString::fromStdString(settings.TileUrl()), settings.Enabled(),
                          TileCacheFolder(), 4000};
  TrackWindow window(std::move(snapshot), source, QString::fromStdString(settings.Attribution()),
                     nullptr);
  window.resize(1000, 720);
  window.show();
  Settle(window, 5000);
  if (!window.grab().save(out, "PNG")) {
    std::fprintf(stderr, "trailmill_track_shot: cannot write %s\n", qPrintable(out));
    return 1;
  }
  return 0;
}
