// SPDX-License-Identifier: LGPL-3.0-or-later
#include "platform/comm/CommPort.h"

#include "platform/comm/CommPortAbs.h"
#include "platform/comm/CommPortFactory.h"
#include "toolkit/Diagnostics.h"

namespace Halvo::Communication {

// A null implementation is checked with VERIFY but kept; every method below checks m_pImpl and
// then returns false or 0.
CommPort::CommPort() : m_pImpl(TAbstractFactory<CommPortAbs>::Instance().Create()) {
  VERIFY(m_pImpl);
}

CommPort::~CommPort() = default;

bool CommPort::open(const char* portName) {
  // The name is checked first, so a null one fails without reaching the implementation.
  return VERIFY(portName) && m_pImpl && m_pImpl->open(portName);
}

bool CommPort::probe(const char* portName) {
  return VERIFY(portName) && m_pImpl && m_pImpl->probe(portName);
}

bool CommPort::close() {
  return m_pImpl && m_pImpl->close();
}

bool CommPort::isOpen() const {
  return m_pImpl && m_pImpl->isOpen();
}

bool CommPort::write(const unsigned char* data, std::size_t count) {
  // A count of 0 is done before anything is looked at, even with no data.
  if (count == 0) {
    return m_pImpl != nullptr;
  }
  return VERIFY(data) && m_pImpl && m_pImpl->write(data, count);
}

std::size_t CommPort::read(unsigned char* dest, std::size_t count, unsigned long timeoutMs) {
  // Nothing is touched for a zero count or a missing implementation, so dest may then be null.
  if (count == 0 || !m_pImpl) {
    return 0;
  }
  return VERIFY(dest) ? m_pImpl->read(dest, count, timeoutMs) : 0;
}

bool CommPort::reapply(const unsigned char* data, std::size_t count) {
  // Unlike write, a null data pointer fails here even with a count of 0.
  return VERIFY(data) && m_pImpl && m_pImpl->reapply(data, count);
}

bool CommPort::setConfiguration(int baudRate, std::uint8_t dataBits, Parity parity,
                                StopBits stopBits) {
  return m_pImpl && m_pImpl->setConfiguration(baudRate, dataBits, parity, stopBits);
}

bool CommPort::setHandshaking(Handshake handshake, bool halfDuplex, std::uint8_t xonChar,
                              std::uint8_t xoffChar) {
  return m_pImpl && m_pImpl->setHandshaking(handshake, halfDuplex, xonChar, xoffChar);
}

std::size_t CommPort::bytesAvailable() {
  return m_pImpl ? m_pImpl->bytesAvailable() : 0;
}

void CommPort::purge() {
  if (m_pImpl) {
    m_pImpl->purge();
  }
}

bool CommPort::setRts(bool on) {
  return m_pImpl && m_pImpl->setRts(on);
}
bool CommPort::setDtr(bool on) {
  return m_pImpl && m_pImpl->setDtr(on);
}
bool CommPort::getCts() {
  return m_pImpl && m_pImpl->getCts();
}
bool CommPort::getDsr() {
  return m_pImpl && m_pImpl->getDsr();
}

void CommPort::attach(Observer* observer) {
  // A null observer is refused here, while detach passes it on to the implementation.
  if (m_pImpl && VERIFY(observer)) {
    m_pImpl->attach(observer);
  }
}

void CommPort::detach(Observer* observer) {
  if (m_pImpl) {
    m_pImpl->detach(observer);
  }
}

CommPort::Error CommPort::lastError() const {
  // Without an implementation this reports SystemError, yet lastSystemError gives 0.
  return m_pImpl ? m_pImpl->lastError() : SystemError;
}

int CommPort::lastSystemError() const {
  return m_pImpl ? m_pImpl->lastSystemError() : 0;
}

int CommPort::portNumber() const {
  return m_pImpl ? m_pImpl->portNumber() : 0;
}

}  // namespace Halvo::Communication
