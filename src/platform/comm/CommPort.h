// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/comm/IChannel.h"
#include "toolkit/Events.h"

namespace Halvo::Communication {

class CommPortAbs;

// The serial port of the device library: opened by name ("\\.\COM<n>"), configured, written,
// and read with a time-out while a reader thread keeps receiving in the background. The front
// holds an implementation made by the process-wide factory (CommPortFactory.h); a program
// registers its platform's implementation before it creates the first port. Every operation
// returns false / 0 when no implementation could be made.
class CommPort : public IChannel {
 public:
  enum Parity : std::uint8_t { ParNone = 0, ParOdd = 1, ParEven = 2, ParMark = 3, ParSpace = 4 };
  enum StopBits : std::uint8_t { Stop1 = 0, Stop1_5 = 1, Stop2 = 2 };
  enum Handshake : std::uint8_t { HandShakeOff = 0, HandShakeCts = 1 };

  // The value of lastError() after each operation.
  enum Error : std::uint8_t {
    NoError = 0,
    SystemError = 2,      // the system refused a call; lastSystemError() holds its errno
    NoSuchPort = 3,       // no device behind the name
    PortBusy = 5,         // held by someone else, no permission, or this object is open
    NotOpen = 6,          // write, read or close on a closed port (also after the device left)
    ReadShort = 15,       // read delivered fewer bytes than asked
    InvalidSetting = 16,  // null buffer, unsupported setting, half duplex with a handshake
    WriteFailed = 17,
    EchoFailed = 18,  // a half-duplex echo byte was missing or different
  };

  // Line events handed to observers (from the port's own threads).
  class EventSet {
   public:
    enum Event : std::uint32_t {
      RxChar = 1u << 0,
      TxEmpty = 1u << 1,
      CtsChanged = 1u << 2,
      DsrChanged = 1u << 3
    };

    EventSet() = default;
    explicit EventSet(std::uint32_t bits) : m_bits(bits) {}
    void set(Event event) { m_bits |= event; }
    bool has(Event event) const { return (m_bits & event) != 0; }
    bool empty() const { return m_bits == 0; }
    std::uint32_t bits() const { return m_bits; }

   private:
    std::uint32_t m_bits = 0;
  };
  using Observer = SwToolkit::IObserver<const EventSet&>;

  CommPort();
  ~CommPort() override;
  CommPort(const CommPort&) = delete;
  CommPort& operator=(const CommPort&) = delete;

  bool open(const char* portName);
  // Whether the port could be opened now (false with PortBusy while this object is open).
  bool probe(const char* portName);
  bool close();
  bool isOpen() const;

  bool write(const unsigned char* data, std::size_t count) override;
  std::size_t read(unsigned char* dest, std::size_t count, unsigned long timeoutMs) override;
  bool reapply(const unsigned char* data, std::size_t count) override;

  bool setConfiguration(int baudRate, std::uint8_t dataBits, Parity parity, StopBits stopBits);
  // Half duplex is accepted with HandShakeOff only; otherwise InvalidSetting and nothing
  // changes. XON/XOFF characters are stored, not applied.
  bool setHandshaking(Handshake handshake, bool halfDuplex, std::uint8_t xonChar,
                      std::uint8_t xoffChar);

  std::size_t bytesAvailable();
  void purge();
  // Both return the previous state.
  bool setRts(bool on);
  bool setDtr(bool on);
  bool getCts();
  bool getDsr();

  void attach(Observer* observer);
  void detach(Observer* observer);

  Error lastError() const;
  // The errno behind the last SystemError, permission denial or device loss (0 when none).
  int lastSystemError() const;
  // The COM number of the open port, 0 when closed.
  int portNumber() const;

 private:
  std::unique_ptr<CommPortAbs> m_pImpl;
};

}  // namespace Halvo::Communication
