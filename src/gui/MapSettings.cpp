// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/MapSettings.h"

namespace Halvo::Outdoor {

std::string MapSettings::TileUrl() const {
  const std::string url = file_.ReadString(kSection, "TileUrl", kDefaultTileUrl);
  // An empty stored value also falls back to the default, so a blank entry cannot leave the map
  // without a tile address.
  return url.empty() ? kDefaultTileUrl : url;
}

std::string MapSettings::Attribution() const {
  // Unlike TileUrl, an empty stored attribution stays empty.
  return file_.ReadString(kSection, "Attribution", kDefaultAttribution);
}

bool MapSettings::Enabled() const {
  // A missing key means tiles are enabled.
  return file_.ReadBool(kSection, "Enabled", true);
}

}  // namespace Halvo::Outdoor
