// SPDX-License-Identifier: LGPL-3.0-or-later
#include "device/commands/UnitSettings.h"

#include <cstring>
#include <iterator>

namespace R7Settings {

namespace {

// Memory addresses of the record's fields, in field order.
constexpr int kFieldAddresses[] = {6, 78, 7, 73, 74, 75, 76, 8, 9, 10, 11, 13, 14, 15, 16};

// An address at or above the second block's start is read from Second, any other from First. at()
// throws std::out_of_range when an address lies outside its block.
std::uint8_t ByteAt(const Blocks& blocks, int address) {
  if (address >= R7Memory::kSettingsBlock2) {
    return blocks.Second.at(static_cast<std::size_t>(address - R7Memory::kSettingsBlock2));
  }
  return blocks.First.at(static_cast<std::size_t>(address - R7Memory::kSettingsBlock1));
}

}  // namespace

// Each byte is sign-extended to 32 bits in kFieldAddresses order, so 0xFF becomes -1. r7_settings
// must be exactly fifteen such values in that order, and the static_assert stops the build if its
// size differs.
void FillSettings(const Blocks& blocks, r7_settings& settings) {
  std::int32_t values[std::size(kFieldAddresses)];
  for (std::size_t i = 0; i < std::size(kFieldAddresses); ++i) {
    values[i] = static_cast<std::int8_t>(ByteAt(blocks, kFieldAddresses[i]));
  }
  static_assert(sizeof(values) == sizeof(settings));
  std::memcpy(&settings, values, sizeof(values));
}

}  // namespace R7Settings
