// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <utility>

#include "platform/SettingsFile.h"

namespace Halvo::Outdoor {

// Section "Map" of the program's settings file: where the track view's map tiles come from.
class MapSettings {
 public:
  static constexpr const char* kSection = "Map";
  static constexpr const char* kDefaultTileUrl = "https://tile.openstreetmap.org/{z}/{x}/{y}.png";
  static constexpr const char* kDefaultAttribution = "© OpenStreetMap contributors";

  explicit MapSettings(Platform::SettingsFile file) : file_(std::move(file)) {}
  static MapSettings ForRunningProgram() {
    return MapSettings(Platform::SettingsFile::ForRunningProgram());
  }

  // An XYZ address with {z}, {x} and {y} in it ("TileUrl").
  std::string TileUrl() const;
  // Shown at the bottom right of the map whenever tiles are on ("Attribution").
  std::string Attribution() const;
  // 0: the map never touches the network; tiles already in the cache are still drawn.
  bool Enabled() const;

 private:
  Platform::SettingsFile file_;
};

}  // namespace Halvo::Outdoor
