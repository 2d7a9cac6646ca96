// SPDX-License-Identifier: LGPL-3.0-or-later
#include "platform/comm/CommPortAbs.h"

#include <cstdio>
#include <cstring>

#include "platform/ComName.h"
#include "toolkit/Diagnostics.h"

namespace Halvo::Communication {

// The pure destructor keeps the class abstract, but it still needs this body because every derived
// destructor calls it.
CommPortAbs::~CommPortAbs() = default;

bool CommPortAbs::buildFileName(char* fileName, std::size_t nameSize, int portNumber) {
  static constexpr char preFix[] = "\\\\.\\COM";
  // Room for the prefix, any 32-bit number and the terminating zero.
  if (fileName == nullptr || !VERIFY(sizeof preFix + 10 < nameSize)) {
    // sizeof preFix is 8 (seven characters and the zero), so nameSize must be at least 19; on
    // failure an empty string is left wherever one fits.
    if (fileName != nullptr && nameSize > 0) {
      fileName[0] = '\0';
    }
    setError(CommPort::InvalidSetting);
    return false;
  }
  std::snprintf(fileName, nameSize, "%s%d", preFix, portNumber);
  return true;
}

bool CommPortAbs::setConfiguration(int baudRate, std::uint8_t dataBits, CommPort::Parity parity,
                                   CommPort::StopBits stopBits) {
  {
    std::lock_guard lock(m_settingsLock);
    m_configuration = Configuration{baudRate, dataBits, parity, stopBits};
  }
  // The lock is released first, so doConfigurate can read the settings through configuration()
  // without waiting on the same mutex; while the port is closed the values are only stored.
  return isOpen() ? doConfigurate() : true;
}

bool CommPortAbs::setHandshaking(CommPort::Handshake handshake, bool halfDuplex,
                                 std::uint8_t xonChar, std::uint8_t xoffChar) {
  // The echo check cannot tell a held-back byte from a lost one.
  if (!VERIFY(!(halfDuplex && CommPort::HandShakeOff != handshake))) {
    // Nothing is stored on refusal, so the previous handshaking stays in force.
    setError(CommPort::InvalidSetting);
    return false;
  }
  {
    std::lock_guard lock(m_settingsLock);
    m_handshake = Handshaking{handshake, halfDuplex, xonChar, xoffChar};
  }
  return isOpen() ? doSetHandshaking() : true;
}

bool CommPortAbs::reapply(const unsigned char* /*data*/, std::size_t /*count*/) {
  if (!isOpen()) {
    return true;
  }
  // Configuration goes first; when it fails, && skips the handshaking and false comes back.
  return doConfigurate() && doSetHandshaking();
}

CommPortAbs::Configuration CommPortAbs::configuration() const {
  std::lock_guard lock(m_settingsLock);
  // Returned by value under the lock, so a setter on another thread cannot hand out a half-written
  // set.
  return m_configuration;
}

CommPortAbs::Handshaking CommPortAbs::handshaking() const {
  std::lock_guard lock(m_settingsLock);
  return m_handshake;
}

void CommPortAbs::attach(CommPort::Observer* observer) {
  std::lock_guard lock(m_publisherLock);
  m_publisher.Subscribe(observer);
}

void CommPortAbs::detach(CommPort::Observer* observer) {
  std::lock_guard lock(m_publisherLock);
  m_publisher.Unsubscribe(observer);
}

void CommPortAbs::publish(const CommPort::EventSet& events) {
  if (events.empty()) {
    return;
  }
  // The lock stays held while observers run, so attach and detach from other threads wait until
  // Notify returns.
  std::lock_guard lock(m_publisherLock);
  m_publisher.Notify(events);
}

int CommPortAbs::portNumberOf(const char* portName) {
  // A null name, or one that does not parse (a bare "COM" or a number too large, as the tests
  // show), gives 0.
  const auto name = portName ? Platform::ParseComName(portName) : std::nullopt;
  return name ? name->number : 0;
}

}  // namespace Halvo::Communication
