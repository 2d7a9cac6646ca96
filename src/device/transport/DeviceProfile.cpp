// SPDX-License-Identifier: LGPL-3.0-or-later
#include "device/transport/DeviceProfile.h"

namespace {

// Both bounds are included.
constexpr bool InRange(int value, int low, int high) {
  return value >= low && value <= high;
}

// Units on a plain 8N1 line at the given speed, full duplex.
DeviceProfile Standard(int mode, int baudRate, bool msbFirst, bool dataPartChecksum, int maxRead) {
  // Fields not set here keep the struct defaults: no parity, full duplex, maxWrite 100 and a 3000
  // ms timeout.
  DeviceProfile profile;
  profile.mode = mode;
  profile.baudRate = baudRate;
  profile.addressMsbFirst = msbFirst;
  profile.dataPartChecksum = dataPartChecksum;
  profile.maxRead = maxRead;
  return profile;
}

}  // namespace

// Device types 0 to 2 are split by model. Below 8, including negative codes, the unit gets 9600
// baud with the low address byte first and the data-part checksum on. Models 8 and 9 get 115200.
// Models 91 to 96 get mode 2. Type 3 runs half duplex, and type 4 model 100 has its own line.
std::optional<DeviceProfile> FindDeviceProfile(int deviceType, int model) {
  if (InRange(deviceType, 0, 2)) {
    if (model < 8) {
      return Standard(1, 9600, false, true, 100);
    }
    if (model == 8 || model == 9) {
      return Standard(1, 115200, true, false, 200);
    }
    if (InRange(model, 91, 96)) {
      return Standard(2, 115200, true, false, 100);
    }
    return std::nullopt;
  }
  if (deviceType == 3 && (InRange(model, 3, 5) || InRange(model, 10, 15))) {
    DeviceProfile profile = Standard(1, 9600, true, false, 100);
    profile.halfDuplex = true;
    return profile;
  }
  if (deviceType == 4 && model == 100) {
    // Built from the defaults, so dataPartChecksum stays empty (the unit keeps its setting) and
    // addresses go low byte first.
    DeviceProfile profile;
    profile.mode = 3;
    profile.baudRate = 2400;
    profile.parity = 2;
    profile.maxRead = 50;
    profile.maxWrite = 50;
    profile.responseTimeoutMs = 1000;
    return profile;
  }
  return std::nullopt;
}
