// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/TrackSnapshot.h"

#include <algorithm>
#include <limits>

#include "storage/OutdoorLog.h"

namespace Halvo::Outdoor {
namespace {

// The unit gives its speeds in tenths of a kilometre per hour.
constexpr double kUnitSpeedToKmh = 0.1;

// The drawing's copy of the statistics' points. Times count from the first timed point and
// never run backwards (a point without a time, or a unit's clock step back, keeps the time
// before it), so that they can serve as a profile's axis.
TrackView::TrackSeries SeriesOf(const Track::TrackStatistics& statistics) {
  const std::vector<Track::ProfilePoint>& points = statistics.Profile();
  TrackView::TrackSeries series;
  series.world.reserve(points.size());
  series.altitude.reserve(points.size());
  series.distance.reserve(points.size());
  const bool timed = statistics.HasTimes();
  if (timed) {
    series.seconds.reserve(points.size());
    series.speed.reserve(points.size());
  }
  std::optional<std::int64_t> first;
  double latest = 0;
  for (const Track::ProfilePoint& p : points) {
    series.world.push_back(TrackView::Project({p.latitude, p.longitude}));
    series.altitude.push_back(p.altitude);
    series.distance.push_back(p.distanceM);
    if (!timed) {
      continue;
    }
    if (p.utcSeconds) {
      first = first.value_or(*p.utcSeconds);
      latest = std::max(latest, static_cast<double>(*p.utcSeconds - *first));
    }
    series.seconds.push_back(latest);
    series.speed.push_back(p.speedKmh.value_or(std::numeric_limits<double>::quiet_NaN()));
  }
  return series;
}

}  // namespace

TrackSnapshot SnapshotOf(OutdoorLog& log) {
  TrackSnapshot snapshot;
  snapshot.filePath = log.FilePath();
  snapshot.name = QString::fromStdString(log.LogName().Text());
  snapshot.start = log.StartTime().Get();
  snapshot.startUtc = log.StartTimeUtc().Get();
  snapshot.unit = {log.Duration().Get(),
                   log.Distance().Get(),
                   log.AvgSpeed().Get() * kUnitSpeedToKmh,
                   log.MaxSpeed().Get() * kUnitSpeedToKmh,
                   log.MinAltitude().Get(),
                   log.MaxAltitude().Get()};
  // Each Get is a copy of megabytes for the largest logs: one of each, no more.
  const std::vector<OutdoorSampleData> samples = log.Samples().Get();
  const std::vector<SampleTime> times = log.SampleTimes().Get();
  const bool timed = !times.empty() && times.size() == samples.size();
  const Track::TrackStatistics statistics(samples, timed ? &times : nullptr);
  snapshot.figures = statistics.Figures();
  snapshot.series = std::make_shared<TrackView::TrackSeries>(SeriesOf(statistics));
  return snapshot;
}

}  // namespace Halvo::Outdoor
