// SPDX-License-Identifier: LGPL-3.0-or-later
#include "device/commands/TR7Device.h"

#include "device/transport/DeviceSearch.h"
#include "device/transport/SerialPort.h"

// The port is configured entirely by the TP5Device constructor; nothing is added here.
TR7Device::TR7Device(TSerialPort* port) : TP5Device(port) {}

// The leading :: picks the free function of the same name over this member, running the search on
// the borrowed port.
int TR7Device::SearchConnectR7() {
  return Guarded("TR7Device::SearchConnectR7 :", [&] { return ::SearchConnectR7(Port()); });
}

int TR7Device::ResetActiveRoute() {
  return Guarded("TR7Device::ResetActiveRoute:", [&] {
    const std::uint8_t none = 0;
    return WriteBytes(R7Memory::kActiveRoute, 1, &none);
  });
}

// The reads run in order and stop at the first failure, so the later blocks keep whatever they
// held before.
int TR7Device::GetR7Settings(R7Settings::Blocks& blocks) {
  return Guarded("TR7Device::GetR7Settings:", [&] {
    if (ReadBytes(R7Memory::kSettingsBlock1, R7Memory::kSettingsBlock1Size, blocks.First.data()) !=
            0 ||
        ReadBytes(R7Memory::kSettingsBlock2, R7Memory::kSettingsBlock2Size, blocks.Second.data()) !=
            0 ||
        ReadBytes(R7Memory::kSettingsBlock3, R7Memory::kSettingsBlock3Size, blocks.Third.data()) !=
            0) {
      return -1;
    }
    return 0;
  });
}
