// SPDX-License-Identifier: LGPL-3.0-or-later
#include "device/transport/DeviceSearch.h"

#include <charconv>
#include <string>
#include <vector>

#include "device/transport/PortSettings.h"
#include "device/transport/SerialPort.h"
#include "platform/ComName.h"

namespace {

// The search asks for device type 2 with model 1 and takes any answer: a unit that
// answers the model read with another model is still the unit on this port.
constexpr int kDeviceType = 2;
constexpr int kExpectedModel = 1;

bool Answers(TSerialPort& port, int number) {
  int model = 0;
  return port.GetDeviceModel(number, kDeviceType, model, kExpectedModel) != -1;
}

}  // namespace

int PortNumberOfEntry(const std::string& entry) {
  if (const auto name = Halvo::Platform::ParseComName(entry)) {
    return name->number;
  }
  // The list in its numbers-only form.
  const char* first = entry.data();
  int number = -1;
  const auto [end, error] = std::from_chars(first, entry.data() + entry.size(), number);
  return error == std::errc() && end != first && number > 0 ? number : -1;
}

int SearchConnectR7(TSerialPort& port) {
  TPortSettings settings(port.GetSettingsFile());
  const int force = settings.ForcePortNr();
  if (force != TPortSettings::kNoPort) {
    if (!Answers(port, force)) {
      return -1;
    }
    settings.WriteLastGoodPort(force);
    return force;
  }
  const int last = settings.LastGoodPort();
  if (last != TPortSettings::kNoPort && Answers(port, last)) {
    return last;
  }
  std::vector<std::string> ports;
  port.GetAvailablePorts(ports, false, false, false);
  for (const std::string& entry : ports) {
    const int number = PortNumberOfEntry(entry);
    if (number > 0 && Answers(port, number)) {
      settings.WriteLastGoodPort(number);
      return number;
    }
  }
  return -1;
}
