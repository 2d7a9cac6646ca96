#pragma once

#include <QString>
#include <memory>
#include <string>

#include "gui/trackview/TrackSeries.h"
#include "storage/TimeType.h"

namespace Halvo::Outdoor {

class OutdoorLog;

// The unit's own figures for a log, as its header gave them.
struct UnitFigures {
  double durationSeconds = 0;
  double distanceMetres = 0;
  double avgSpeedKmh = 0;
  double maxSpeedKmh = 0;
  double minAltitude = 0;
  double maxAltitude = 0;
};

// What a track window shows of a log, copied when it opens: the window does not hold the log,
// which the log library may let go of (the unit lost, the log purged) while the window stays.
struct TrackSnapshot {
  std::string filePath;  // which log: one window per file
  QString name;
  SwToolkit::time_type start{};
  UnitFigures unit;
  std::shared_ptr<const TrackView::TrackSeries> series;
};

TrackSnapshot SnapshotOf(OutdoorLog& log);

}  // namespace Halvo::Outdoor
