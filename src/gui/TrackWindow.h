// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QComboBox>
#include <QWidget>
#include <optional>
#include <vector>

#include "gui/TileLoader.h"
#include "gui/TrackSnapshot.h"

namespace Halvo::Outdoor {

class MapView;
class ProfileView;

// The track view of one log: the map, the altitude and speed profiles against distance (or
// time, when the log has times) and the statistics beside the unit's own figures. Pointing
// at a profile marks the place on the map and the other profile; pointing at the track marks
// the profiles. Esc closes it. It holds a copy of what it shows, never the log itself.
class TrackWindow : public QWidget {
  Q_OBJECT

 public:
  TrackWindow(TrackSnapshot snapshot, const TileSource& tiles, QString attribution,
              QWidget* parent);

  const std::string& FilePath() const { return snapshot_.filePath; }
  MapView* Map() const { return map_; }
  TileLoader* Tiles() const { return tiles_; }
  ProfileView* AltitudeProfile() const { return altitude_; }
  ProfileView* SpeedProfile() const { return speed_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QWidget* BuildProfiles();
  QWidget* BuildStatistics();
  void SetAxis(bool byTime);
  void Point(std::optional<std::size_t> sample, const QWidget* from);
  QString Describe(std::size_t sample) const;

  TrackSnapshot snapshot_;
  TileLoader* tiles_;
  MapView* map_;
  ProfileView* altitude_ = nullptr;
  ProfileView* speed_ = nullptr;
  QComboBox* axis_ = nullptr;
  std::vector<double> axisKm_;  // distance in km: the profiles' default axis
  std::vector<double> axisMinutes_;
  bool byTime_ = false;
};

}  // namespace Halvo::Outdoor
