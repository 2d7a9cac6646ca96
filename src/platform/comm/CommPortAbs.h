// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/comm/CommPort.h"
#include "platform/comm/IChannel.h"
#include "toolkit/Events.h"

namespace Halvo::Communication {

// A port implementation behind the CommPort front. It keeps the settings (applied at once
// while open), the error code of the last operation and the observers of line events.
class CommPortAbs : public IChannel {
 public:
  struct Configuration {
    int m_baudRate = 9600;
    std::uint8_t m_dataBits = 8;
    CommPort::Parity m_parity = CommPort::ParNone;
    CommPort::StopBits m_stopBits = CommPort::Stop1;
  };
  struct Handshaking {
    CommPort::Handshake m_handshake = CommPort::HandShakeOff;
    bool m_halfDuplex = false;
    std::uint8_t m_xonChar = 0x11;
    std::uint8_t m_xoffChar = 0x13;
  };

  CommPortAbs() = default;
  CommPortAbs(const CommPortAbs&) = delete;
  CommPortAbs& operator=(const CommPortAbs&) = delete;
  ~CommPortAbs() override = 0;

  virtual bool open(const char* portName) = 0;
  virtual bool probe(const char* portName) = 0;
  virtual bool close() = 0;
  virtual std::size_t bytesAvailable() = 0;
  virtual void purge() = 0;
  virtual bool setRts(bool on) = 0;
  virtual bool setDtr(bool on) = 0;
  virtual bool getCts() = 0;
  virtual bool getDsr() = 0;
  virtual bool doConfigurate() = 0;
  virtual bool doSetHandshaking() = 0;
  // Writes "\\.\COM" and the number, zero-terminated; nameSize must leave room for any number.
  virtual bool buildFileName(char* fileName, std::size_t nameSize, int portNumber);

  bool setConfiguration(int baudRate, std::uint8_t dataBits, CommPort::Parity parity,
                        CommPort::StopBits stopBits);
  bool setHandshaking(CommPort::Handshake handshake, bool halfDuplex, std::uint8_t xonChar,
                      std::uint8_t xoffChar);
  bool reapply(const unsigned char* data, std::size_t count) override;

  bool isOpen() const { return m_open.load(); }
  CommPort::Error lastError() const { return m_lastError.load(); }
  int lastSystemError() const { return m_lastSystemError.load(); }
  int portNumber() const { return m_portNumber.load(); }

  void attach(CommPort::Observer* observer);
  void detach(CommPort::Observer* observer);

  // The COM number a device name starts with ("COM<n>" or "\\.\COM<n>", whatever follows),
  // 0 when there is none.
  static int portNumberOf(const char* portName);

 protected:
  // Hands a non-empty event set to every observer.
  void publish(const CommPort::EventSet& events);

  Configuration configuration() const;
  Handshaking handshaking() const;

  void setError(CommPort::Error error) { m_lastError.store(error); }
  void setSystemError(int errnoValue) { m_lastSystemError.store(errnoValue); }
  void setOpen(bool open, int portNumber) {
    m_portNumber.store(open ? portNumber : 0);
    m_open.store(open);
  }

 private:
  mutable std::mutex m_settingsLock;
  Configuration m_configuration;
  Handshaking m_handshake;

  std::mutex m_publisherLock;
  SwToolkit::TPublisher<const CommPort::EventSet&> m_publisher;

  std::atomic<CommPort::Error> m_lastError{CommPort::NoError};
  std::atomic<int> m_lastSystemError{0};
  std::atomic<bool> m_open{false};
  std::atomic<int> m_portNumber{0};
};

}  // namespace Halvo::Communication
