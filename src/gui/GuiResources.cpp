// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/GuiResources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares the resource's initialiser where it is used, which must be the
// global namespace.
static bool RegisterArtwork() {
  Q_INIT_RESOURCE(trailmill);
  return true;
}

namespace Halvo::Outdoor {

void InitGuiResources() {
  // Artwork in a static library is not registered by itself.
  [[maybe_unused]] static const bool registered = RegisterArtwork();
}

}  // namespace Halvo::Outdoor
