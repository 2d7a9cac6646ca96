// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulator/UnitMemory.h"

#include <algorithm>

namespace Halvo::Simulator {

bool UnitMemory::Read(std::uint32_t address, std::size_t count,
                      std::vector<std::uint8_t>& out) const {
  // Contains compares the address before it subtracts, so count <= kSize - address cannot wrap; a
  // zero count at kSize passes and leaves `out` empty.
  if (!Contains(address, count)) {
    return false;
  }
  out.assign(bytes_.begin() + address, bytes_.begin() + address + count);
  return true;
}

bool UnitMemory::Write(std::uint32_t address, const std::uint8_t* data, std::size_t count) {
  // A null pointer is accepted when nothing is copied.
  if (!Contains(address, count) || (count > 0 && data == nullptr)) {
    return false;
  }
  std::copy_n(data, count, bytes_.begin() + address);
  return true;
}

std::uint8_t UnitMemory::Byte(std::uint32_t address) const {
  // A byte outside the memory reads as 0, which looks the same as a stored zero.
  return Contains(address, 1) ? bytes_[address] : 0;
}

}  // namespace Halvo::Simulator
