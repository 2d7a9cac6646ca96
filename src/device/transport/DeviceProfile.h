// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <optional>

// How the transport talks to each kind of unit: operation mode, line settings, address byte
// order, checksum kind and request sizes, by device type and model code.
struct DeviceProfile {
  int mode = 1;
  int baudRate = 9600;
  int parity = 0;  // 0 none, 1 even, 2 odd
  bool halfDuplex = false;
  bool addressMsbFirst = false;
  std::optional<bool> dataPartChecksum;  // empty: the unit keeps what is set
  int maxRead = 100;
  int maxWrite = 100;
  int responseTimeoutMs = 3000;
};

// Every unit first gets these limits; a known unit then gets its profile.
inline constexpr int kUnknownUnitTimeoutMs = 3000;
inline constexpr int kUnknownUnitChunk = 50;

// The profile of a known device type and model, or nothing for a unit the table does not
// know (its line settings stay as they are).
std::optional<DeviceProfile> FindDeviceProfile(int deviceType, int model);
