// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

#include "platform/UniqueFd.h"
#include "toolkit/Os.h"

namespace Halvo::Communication {

// What the port's I/O threads report to the port.
class ErrorObserverIf {
 public:
  virtual ~ErrorObserverIf() = default;
  // A system call of an I/O thread failed with errnoValue.
  virtual void onSystemError(int errnoValue) = 0;
  // The device went away (hang-up, adapter pulled out).
  virtual void onDeviceGone(int errnoValue) = 0;
};

class CommEventsIf {
 public:
  // Line events as a mask: received characters, transmit empty, CTS or DSR changed.
  static constexpr unsigned long kRxChar = 0x01;
  static constexpr unsigned long kTxEmpty = 0x04;
  static constexpr unsigned long kCts = 0x08;
  static constexpr unsigned long kDsr = 0x10;

  virtual ~CommEventsIf() = default;
  virtual void onReceived(const unsigned char* bytes, std::size_t count) = 0;
  virtual void onCommEvents(unsigned long mask) = 0;
};

// Receives in the background: waits in poll() for the port and for its wake-up descriptor
// and hands what arrives (up to 256 bytes at a time) to the port. Created suspended.
class ReaderThread : public Os::TThreadAbs {
 public:
  static constexpr std::size_t kBufferSize = 256;

  ReaderThread(int fd, CommEventsIf& events, ErrorObserverIf& errors);
  ~ReaderThread() override;

  // False when the wake-up descriptor could not be made.
  bool ready() const { return m_wake.valid() && Created(); }

 protected:
  void Run() override;
  void Wake() override;

 private:
  // Reads once what poll() announced; false once the device is gone.
  bool receive(short revents);

  int m_fd;
  CommEventsIf& m_events;
  ErrorObserverIf& m_errors;
  Platform::UniqueFd m_wake;
  unsigned char m_buffer[kBufferSize];
};

// Reports line events: transmit-empty once the driver's output queue has run empty after a
// write, and changes of CTS and DSR where the driver has modem lines. Neither tcdrain() nor
// TIOCMIWAIT can be interrupted when the port closes (a line held by flow control would
// hang the close), so the output queue (TIOCOUTQ) and the lines are sampled instead: the
// queue every millisecond while a write drains, the lines every 10 ms. Created suspended.
class EventThread : public Os::TThreadAbs {
 public:
  static constexpr int kSampleMs = 10;
  static constexpr int kDrainSampleMs = 1;

  EventThread(int fd, CommEventsIf& events, ErrorObserverIf& errors);
  ~EventThread() override;

  // A write just went out: report transmit-empty once it has left the driver.
  void requestDrain();

 protected:
  void Run() override;
  void Wake() override;

 private:
  // Waits until the output queue is empty; false when stopped or the queue cannot be read.
  bool drain();
  // Changes of CTS and DSR since the last sample, as an event mask.
  unsigned long sampleLines();

  int m_fd;
  CommEventsIf& m_events;
  ErrorObserverIf& m_errors;
  std::mutex m_lock;
  std::condition_variable m_signal;
  bool m_drainRequested = false;
  bool m_hasModemLines = false;
  int m_lines = 0;
};

// The errno values by which the system says the device is no longer there.
bool IsDeviceGone(int errnoValue);

// Modem-line ioctls; a driver without modem lines (a pseudo-terminal) is not an error.
namespace ModemLines {
// Sets or clears a TIOCM_* line; false with errno set on a real failure.
bool Set(int fd, int line, bool on);
// The TIOCM_* bits; false with errno set on a real failure, true with bits 0 when there are
// no modem lines.
bool Get(int fd, int& bits);
bool Missing(int errnoValue);
}  // namespace ModemLines

}  // namespace Halvo::Communication
