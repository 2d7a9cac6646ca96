// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <memory>
#include <string>

#include "core/track/TrackStatistics.h"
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
  SwToolkit::time_type start{};     // STARTTIME, as the unit's header gives it
  SwToolkit::time_type startUtc{};  // the zero time when the log has no times
  UnitFigures unit;
  Track::TrackFigures figures;  // computed from the points
  // The points with a position of their own, as the statistics see them.
  std::shared_ptr<const TrackView::TrackSeries> series;
};

TrackSnapshot SnapshotOf(OutdoorLog& log);

}  // namespace Halvo::Outdoor
