// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

#include "device/commands/MemoryMap.h"
#include "device/r7.h"

// The unit's settings as three memory blocks; the interface record takes fifteen bytes of
// the first two, each sign-extended.
namespace R7Settings {

struct Blocks {
  std::array<std::uint8_t, R7Memory::kSettingsBlock1Size> First{};
  std::array<std::uint8_t, R7Memory::kSettingsBlock2Size> Second{};
  std::array<std::uint8_t, R7Memory::kSettingsBlock3Size> Third{};
};

void FillSettings(const Blocks& blocks, r7_settings& settings);

}  // namespace R7Settings
