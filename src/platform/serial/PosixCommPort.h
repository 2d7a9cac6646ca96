// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

struct termios;

#include "platform/UniqueFd.h"
#include "platform/comm/CommPortAbs.h"
#include "platform/comm/ReadQueue.h"
#include "platform/serial/PortNames.h"
#include "platform/serial/PosixCommThreads.h"

namespace Halvo::Communication {

// The serial port on Linux (what stands in for the Windows comm API): the device node is
// opened non-blocking and held exclusively (flock and TIOCEXCL), set to raw mode with
// termios, read by a reader thread that waits in poll() and written directly. Pseudo-
// terminals work as ports: they have no modem lines, which is not an error (RTS and DTR do
// nothing, CTS and DSR read false). When the device goes away (hang-up, adapter pulled out)
// the next operation closes the port, so callers see NotOpen.
class PosixCommPort : public CommPortAbs, private CommEventsIf, private ErrorObserverIf {
 public:
  // How long a half-duplex write waits for the echo of each byte.
  static constexpr unsigned long s_halfDuplexTimeout = 1000;
  // The pause after a failed echo, so that the line settles before the next attempt.
  static constexpr int kEchoFailedPauseMs = 150;
  // The pause after opening, before the port is used.
  static constexpr int kOpenSettleMs = 100;

  explicit PosixCommPort(PortNames names);
  ~PosixCommPort() override;

  bool open(const char* portName) override;
  bool probe(const char* portName) override;
  bool close() override;
  bool write(const unsigned char* data, std::size_t count) override;
  std::size_t read(unsigned char* dest, std::size_t count, unsigned long timeoutMs) override;
  std::size_t bytesAvailable() override;
  void purge() override;
  bool setRts(bool on) override;
  bool setDtr(bool on) override;
  bool getCts() override;
  bool getDsr() override;
  bool doConfigurate() override;
  bool doSetHandshaking() override;

 private:
  struct Opened {
    Platform::UniqueFd fd;
    int errnoValue = 0;
  };
  // Opens a serial node non-blocking with an exclusive lock; exclusive also sets TIOCEXCL.
  Opened openDevice(const std::string& path, bool exclusive);
  // Resolves the name to its node (path) and opens it; a failure is recorded.
  Opened openByName(const char* portName, bool exclusive, std::string& path);
  // Maps a failed open to the port's error code and keeps the errno.
  void onOpenFailed(const std::string& path, int errnoValue);
  bool startThreads();
  void stopThreads();
  // Closes the port first when its device has gone away.
  void guard();

  // Reads the open port's termios, lets change edit them and applies them at once.
  bool changeSettings(const std::function<void(termios&)>& change);
  bool rawWrite(const unsigned char* data, std::size_t count);
  bool waitWritable(std::chrono::steady_clock::time_point deadline);
  bool halfDuplexWrite(const unsigned char* data, std::size_t count);
  bool readEcho(const unsigned char* sent, std::size_t count);
  // Switches RTS or DTR; returns the previous state.
  bool switchLine(std::atomic<bool>& state, int line, bool on);
  bool modemLine(int line);

  void onReceived(const unsigned char* bytes, std::size_t count) override;
  void onCommEvents(unsigned long mask) override;
  void onSystemError(int errnoValue) override;
  void onDeviceGone(int errnoValue) override;

  PortNames m_names;
  ReadQueue m_queue;
  std::mutex m_writeLock;
  std::mutex m_readLock;
  Platform::UniqueFd m_fd;
  std::atomic<int> m_activeFd{-1};  // the descriptor the I/O threads and line calls use
  std::unique_ptr<EventThread> m_pEventThread;
  std::unique_ptr<ReaderThread> m_pReaderThread;
  std::atomic<bool> m_deviceGone{false};
  std::atomic<int> m_lastByteSent{0};
  std::atomic<int> m_baudRate{9600};
  std::atomic<bool> m_rts{false};
  std::atomic<bool> m_dtr{true};
};

// Makes every CommPort created from now on a PosixCommPort that resolves COM numbers with
// the given names. The owner of the port (the device library) calls it once at start-up.
void RegisterPosixCommPorts(PortNames names = PortNames::ForRunningProgram());

}  // namespace Halvo::Communication
