#include "gui/TrackSnapshot.h"

#include <GeographicLib/Geodesic.hpp>
#include <cmath>
#include <limits>

#include "storage/OutdoorLog.h"

namespace Halvo::Outdoor {
namespace {

// The unit gives its speeds in tenths of a kilometre per hour.
constexpr double kUnitSpeedToKmh = 0.1;

TrackView::TrackSeries SeriesOf(const std::vector<OutdoorSampleData>& samples) {
  TrackView::TrackSeries series;
  series.world.reserve(samples.size());
  series.altitude.reserve(samples.size());
  series.distance.reserve(samples.size());
  const GeographicLib::Geodesic& earth = GeographicLib::Geodesic::WGS84();
  double along = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const OutdoorSampleData& s = samples[i];
    series.world.push_back(TrackView::Project({s.latitude, s.longitude}));
    series.altitude.push_back(s.altitude);
    if (i > 0) {
      double metres = 0;
      earth.Inverse(samples[i - 1].latitude, samples[i - 1].longitude, s.latitude, s.longitude,
                    metres);
      along += std::isfinite(metres) ? metres : 0;
    }
    series.distance.push_back(along);
  }
  return series;
}

}  // namespace

TrackSnapshot SnapshotOf(OutdoorLog& log) {
  TrackSnapshot snapshot;
  snapshot.filePath = log.FilePath();
  snapshot.name = QString::fromStdString(log.LogName().Text());
  snapshot.start = log.StartTime().Get();
  snapshot.unit = {log.Duration().Get(),
                   log.Distance().Get(),
                   log.AvgSpeed().Get() * kUnitSpeedToKmh,
                   log.MaxSpeed().Get() * kUnitSpeedToKmh,
                   log.MinAltitude().Get(),
                   log.MaxAltitude().Get()};
  snapshot.series = std::make_shared<TrackView::TrackSeries>(SeriesOf(log.Samples().Get()));
  return snapshot;
}

}  // namespace Halvo::Outdoor
