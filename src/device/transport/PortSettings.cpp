// SPDX-License-Identifier: LGPL-3.0-or-later
#include "device/transport/PortSettings.h"

#include <utility>

namespace {
// Key names within the "Port Settings" section.
constexpr const char* kForcePortNr = "ForcePortNr";
constexpr const char* kLastGoodPort = "LastGoodPort";
constexpr const char* kOpenDelay = "OpenDelayMS";
constexpr const char* kReadDelay = "ReadDelayMS";
constexpr const char* kConnectTimeout = "ConnectTimeoutMS";
}  // namespace

TPortSettings::TPortSettings(std::filesystem::path file) : m_file(std::move(file)) {}

int TPortSettings::ForcePortNr() const {
  return m_file.ReadInteger(kSection, kForcePortNr, kNoPort);
}

int TPortSettings::LastGoodPort() const {
  return m_file.ReadInteger(kSection, kLastGoodPort, kNoPort);
}

bool TPortSettings::WriteLastGoodPort(int port) {
  return m_file.WriteInteger(kSection, kLastGoodPort, port);
}

int TPortSettings::ReadDelay(const char* key, int fallback) const {
  const int value = m_file.ReadInteger(kSection, key, fallback);
  // Accepts 0 to kMaxDelayMs inclusive: 10000 is kept, while 10001 or -1 yields the fallback.
  return value < 0 || value > kMaxDelayMs ? fallback : value;
}

TPortSettings::Delays TPortSettings::ReadDelays() const {
  // Defaults come from the member initializers of Delays, so changing them there changes both
  // reading and writing.
  const Delays defaults;
  Delays delays;
  delays.openDelayMs = ReadDelay(kOpenDelay, defaults.openDelayMs);
  delays.readDelayMs = ReadDelay(kReadDelay, defaults.readDelayMs);
  delays.connectTimeoutMs = ReadDelay(kConnectTimeout, defaults.connectTimeoutMs);
  return delays;
}

bool TPortSettings::WriteIfMissing(const char* key, int value) {
  // The || short-circuits: a present key is left untouched and counts as success, and only a
  // missing one is written.
  return m_file.KeyExists(kSection, key) || m_file.WriteInteger(kSection, key, value);
}

bool TPortSettings::WriteMissingDelays() {
  const Delays defaults;
  // Each result is stored before they are combined, so a failed write does not skip the remaining
  // keys. The result is true only when all three keys exist or were written.
  const bool open = WriteIfMissing(kOpenDelay, defaults.openDelayMs);
  const bool read = WriteIfMissing(kReadDelay, defaults.readDelayMs);
  const bool timeout = WriteIfMissing(kConnectTimeout, defaults.connectTimeoutMs);
  return open && read && timeout;
}
