// SPDX-License-Identifier: LGPL-3.0-or-later
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/comm/CommPort.h"
#include "platform/serial/PosixCommPort.h"
#include "testing/PtyPeer.h"
#include "testing/SerialSettings.h"

namespace Halvo::Communication {
namespace {

// The line as the system makes it: only the port under test may make it raw.
constexpr auto kAsMade = Platform::PseudoTerminal::Line::AsMade;

using namespace std::chrono_literals;
using Testing::Bytes;
using Clock = std::chrono::steady_clock;

// The name open is given. The fixture maps COM200 to its pseudo-terminal, and 200 lies beyond
// every fixed block.
constexpr const char* kPort = "\\\\.\\COM200";

long long MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// terminal is the far end of the line the port opens. Members are built in order (settings, then
// the mapping that needs the terminal's path, then port) and destroyed in reverse, so port goes
// first.
class PosixCommPortTest : public ::testing::Test {
 protected:
  // Polls every 5 ms for up to 2 s and returns true at the first success, for state that changes
  // on another thread.
  bool waitFor(const std::function<bool()>& done) {
    for (auto deadline = Clock::now() + 2s; Clock::now() < deadline;
         std::this_thread::sleep_for(5ms)) {
      if (done()) {
        return true;
      }
    }
    return false;
  }

  Testing::TempSettings settings;
  Testing::PtyPeer terminal{kAsMade};
  Testing::RegisteredMapping mapping{settings, 200, terminal.Path()};
  CommPort port;
};

TEST_F(PosixCommPortTest, OpensTheMappedPortAndCarriesBytesBothWays) {
  ASSERT_TRUE(port.open(kPort));
  EXPECT_TRUE(port.isOpen());
  // portNumber reports the mapped number while the port is open and 0 once it is closed.
  EXPECT_EQ(200, port.portNumber());
  EXPECT_EQ(CommPort::NoError, port.lastError());

  ASSERT_TRUE(port.write(reinterpret_cast<const unsigned char*>("hello"), 5));
  const Bytes written = terminal.Read(5, 1s);
  EXPECT_EQ(Bytes({'h', 'e', 'l', 'l', 'o'}), written);

  terminal.Write({0x00, 0x11, 0x13, 0x0D, 0x0A, 0xFF});  // raw: no byte is special
  unsigned char answer[6] = {};
  EXPECT_EQ(6u, port.read(answer, 6, 1000));
  EXPECT_EQ(Bytes({0x00, 0x11, 0x13, 0x0D, 0x0A, 0xFF}), Bytes(answer, answer + 6));
  EXPECT_EQ(CommPort::NoError, port.lastError());

  EXPECT_TRUE(port.close());
  EXPECT_FALSE(port.isOpen());
  EXPECT_EQ(0, port.portNumber());
}

// An idle read waits for the whole timeout and returns 0. The bounds 195–600 ms leave room for
// scheduling.
TEST_F(PosixCommPortTest, ReadOnAnIdlePortTimesOutShort) {
  ASSERT_TRUE(port.open(kPort));
  unsigned char buffer[4];
  const auto start = Clock::now();
  EXPECT_EQ(0u, port.read(buffer, 4, 200));
  const long long elapsed = MillisecondsSince(start);
  EXPECT_EQ(CommPort::ReadShort, port.lastError());
  EXPECT_GE(elapsed, 195);
  EXPECT_LT(elapsed, 600);

  terminal.Write({0x01, 0x02});
  EXPECT_EQ(2u, port.read(buffer, 4, 200));
  // A read that gets 2 of the 4 bytes asked for also reports ReadShort, so any count below the
  // request sets it, not only zero.
  EXPECT_EQ(CommPort::ReadShort, port.lastError());
}

// Bytes that arrive with no read pending are buffered and counted by bytesAvailable. A read with
// timeout 0 returns what is waiting, and purge discards it.
TEST_F(PosixCommPortTest, BytesReceivedWhileNobodyReadsWaitForTheNextRead) {
  ASSERT_TRUE(port.open(kPort));
  terminal.Write({0x3C, 0x2A, 0x00});
  ASSERT_TRUE(waitFor([this] { return port.bytesAvailable() == 3; }));
  terminal.Write({0x3E});
  ASSERT_TRUE(waitFor([this] { return port.bytesAvailable() == 4; }));
  unsigned char buffer[4];
  EXPECT_EQ(4u, port.read(buffer, 4, 0));
  EXPECT_EQ(Bytes({0x3C, 0x2A, 0x00, 0x3E}), Bytes(buffer, buffer + 4));

  terminal.Write({0x55});
  ASSERT_TRUE(waitFor([this] { return port.bytesAvailable() == 1; }));
  port.purge();
  EXPECT_EQ(0u, port.bytesAvailable());
}

TEST_F(PosixCommPortTest, LargeTransfersArriveWhole) {
  ASSERT_TRUE(port.open(kPort));
  Bytes block(20000);
  for (std::size_t i = 0; i < block.size(); ++i) {
    // i * 7 wraps modulo 256 (i = 37 gives 259, stored as 3), so a lost or reordered byte changes
    // the comparison.
    block[i] = static_cast<unsigned char>(i * 7);
  }
  // The far end writes on its own thread while the port reads, so neither side has to finish its
  // whole transfer before the other starts.
  std::thread device([&] { terminal.Write(block); });
  Bytes received(block.size());
  EXPECT_EQ(block.size(), port.read(received.data(), received.size(), 5000));
  device.join();
  EXPECT_EQ(block, received);

  std::thread reader([&] { received = terminal.Read(block.size(), 5s); });
  EXPECT_TRUE(port.write(block.data(), block.size()));
  reader.join();
  EXPECT_EQ(block, received);
}

// A second open on the same object fails with PortBusy but leaves the first open intact, and probe
// reports busy as well. Only after close can another object probe and open the port.
TEST_F(PosixCommPortTest, OnePortOneHolder) {
  ASSERT_TRUE(port.open(kPort));
  EXPECT_FALSE(port.open(kPort));
  EXPECT_EQ(CommPort::PortBusy, port.lastError());
  EXPECT_TRUE(port.isOpen());
  EXPECT_FALSE(port.probe(kPort));
  EXPECT_EQ(CommPort::PortBusy, port.lastError());

  CommPort other;
  EXPECT_FALSE(other.probe(kPort));
  EXPECT_EQ(CommPort::PortBusy, other.lastError());
  EXPECT_FALSE(other.open(kPort));
  EXPECT_EQ(CommPort::PortBusy, other.lastError());

  ASSERT_TRUE(port.close());
  EXPECT_TRUE(other.probe(kPort));
  EXPECT_TRUE(other.open(kPort));
}

// A child process opens the terminal and takes an exclusive non-blocking flock on it. The port is
// then expected to report PortBusy with EWOULDBLOCK kept as its system error.
TEST_F(PosixCommPortTest, PortHeldByAnotherProcessIsBusy) {
  int ready[2];
  int release[2];
  ASSERT_EQ(0, ::pipe(ready));
  ASSERT_EQ(0, ::pipe(release));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The other program: holds the port the way every serial program on Linux does.
    const int fd = ::open(terminal.Path().c_str(), O_RDWR | O_NOCTTY);
    // The child reports 1 only when both the open and the lock succeeded.
    const char held = (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ? 1 : 0;
    (void)!::write(ready[1], &held, 1);
    char done;
    (void)!::read(release[0], &done, 1);
    ::_exit(0);
  }
  char held = 0;
  // The parent blocks here until the child holds the lock, so the checks below cannot run before
  // it.
  ASSERT_EQ(1, ::read(ready[0], &held, 1));
  ASSERT_EQ(1, held);

  EXPECT_FALSE(port.probe(kPort));
  EXPECT_EQ(CommPort::PortBusy, port.lastError());
  EXPECT_FALSE(port.open(kPort));
  EXPECT_EQ(CommPort::PortBusy, port.lastError());
  EXPECT_EQ(EWOULDBLOCK, port.lastSystemError());

  // Releases the child and waits for it to exit, so its descriptor and lock are gone before the
  // final open.
  ASSERT_EQ(1, ::write(release[1], "x", 1));
  int status = 0;
  ::waitpid(child, &status, 0);
  for (int fd : {ready[0], ready[1], release[0], release[1]}) {
    ::close(fd);
  }
  EXPECT_TRUE(port.open(kPort));
}

// Each operation on a closed port fails with NotOpen, and closing an already closed port counts as
// closed.
TEST_F(PosixCommPortTest, OperationsOnAClosedPort) {
  EXPECT_FALSE(port.close());
  EXPECT_EQ(CommPort::NotOpen, port.lastError());
  const unsigned char byte = 1;
  EXPECT_FALSE(port.write(&byte, 1));
  EXPECT_EQ(CommPort::NotOpen, port.lastError());
  unsigned char buffer[1];
  EXPECT_EQ(0u, port.read(buffer, 1, 10));
  EXPECT_EQ(CommPort::NotOpen, port.lastError());
  ASSERT_TRUE(port.open(kPort));
  ASSERT_TRUE(port.close());
  EXPECT_FALSE(port.close());
  EXPECT_EQ(CommPort::NotOpen, port.lastError());
}

// Zero-length calls succeed without touching lastError, even on a closed port. On an open port, a
// zero read returns at once despite the 1000 ms timeout, and a zero write sends nothing.
TEST_F(PosixCommPortTest, ZeroCountsDoNothingAtAll) {
  EXPECT_FALSE(port.close());  // leaves NotOpen as the last error
  EXPECT_TRUE(port.write(nullptr, 0));
  EXPECT_EQ(0u, port.read(nullptr, 0, 1000));
  EXPECT_EQ(CommPort::NotOpen, port.lastError());

  ASSERT_TRUE(port.open(kPort));
  const auto start = Clock::now();
  EXPECT_EQ(0u, port.read(nullptr, 0, 1000));
  EXPECT_LT(MillisecondsSince(start), 100);
  EXPECT_TRUE(port.write(nullptr, 0));
  EXPECT_EQ(Bytes{}, terminal.Read(1, 50ms));
}

// A second settings file maps 201 to a missing node and 202 to a regular file. Unmapped or
// malformed names fail with NoSuchPort and ENOENT, and a regular file fails with SystemError and
// ENOTTY because it is no terminal.
TEST_F(PosixCommPortTest, OpenFailuresSayWhy) {
  Testing::TempSettings other;
  const std::string file = other.folder() + "/not-a-port";
  std::ofstream(file) << "text";
  other.setPortName(201, other.folder() + "/missing");
  other.setPortName(202, file);
  RegisterPosixCommPorts(PortNames(other.path()));
  CommPort port;

  struct Case {
    const char* name;
    CommPort::Error error;
    int errnoValue;
  };
  for (const Case& c : {Case{"\\\\.\\COM201", CommPort::NoSuchPort, ENOENT},
                        Case{"\\\\.\\COM999", CommPort::NoSuchPort, ENOENT},
                        Case{"\\\\.\\XYZ", CommPort::NoSuchPort, ENOENT},
                        Case{"\\\\.\\COM202", CommPort::SystemError, ENOTTY}}) {
    EXPECT_FALSE(port.open(c.name)) << c.name;
    EXPECT_EQ(c.error, port.lastError()) << c.name;
    EXPECT_EQ(c.errnoValue, port.lastSystemError()) << c.name;
    EXPECT_FALSE(port.isOpen()) << c.name;
    EXPECT_FALSE(port.probe(c.name)) << c.name;
  }
}

// A permission denial is reported as PortBusy, but with EACCES kept. Root bypasses permissions, so
// the check then runs in a child that drops to an ordinary user: exit 0 passes, 1 fails and 2
// means the drop failed.
TEST_F(PosixCommPortTest, PermissionDeniedIsBusyAndKeepsItsErrno) {
  const std::string file = settings.folder() + "/locked";
  std::ofstream(file) << "";
  ASSERT_EQ(0, ::chmod(file.c_str(), 0));
  const auto denied = [&] {
    PosixCommPort locked{PortNames(settings.path())};
    return !locked.open(file.c_str()) && locked.lastError() == CommPort::PortBusy &&
           locked.lastSystemError() == EACCES;
  };
  if (::geteuid() != 0) {
    EXPECT_TRUE(denied());
    return;
  }
  // Root may open anything: the check runs as an ordinary user in a child process.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    // The group is changed first, since a process that has given up root with setuid can no longer
    // change its group.
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
      ::_exit(2);
    }
    ::_exit(denied() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
}

// For each of write, read and purge, a fresh terminal is mapped to COM200 and then hung up. The
// port notices the hang-up only at that operation, and closes itself then.
TEST_F(PosixCommPortTest, HangUpClosesThePortAtTheNextOperation) {
  for (int operation = 0; operation < 3; ++operation) {
    Testing::PtyPeer device{kAsMade};
    settings.setPortName(200, device.Path());
    ASSERT_TRUE(port.open(kPort)) << operation;
    device.HangUp();
    // Gives the hang-up time to reach the port before the check that it is still open.
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(port.isOpen()) << operation;  // nothing has asked yet
    unsigned char byte = 0x42;
    switch (operation) {
      case 0:
        EXPECT_FALSE(port.write(&byte, 1));
        break;
      case 1:
        EXPECT_EQ(0u, port.read(&byte, 1, 500));
        break;
      default:
        port.purge();
        break;
    }
    EXPECT_FALSE(port.isOpen()) << operation;
    EXPECT_FALSE(port.write(&byte, 1)) << operation;
    EXPECT_EQ(CommPort::NotOpen, port.lastError()) << operation;
  }
}

TEST_F(PosixCommPortTest, SettingsAreCheckedAndAppliedWhileOpen) {
  // A configuration is accepted even before open.
  EXPECT_TRUE(port.setConfiguration(115200, 8, CommPort::ParNone, CommPort::Stop1));
  ASSERT_TRUE(port.open(kPort));
  EXPECT_TRUE(port.setConfiguration(2400, 8, CommPort::ParOdd, CommPort::Stop1));
  EXPECT_TRUE(port.setConfiguration(9600, 7, CommPort::ParMark, CommPort::Stop2));
  EXPECT_TRUE(port.setConfiguration(9600, 8, CommPort::ParSpace, CommPort::Stop1_5));
  struct Bad {
    int baud;
    std::uint8_t bits;
    int parity;
    int stop;
  };
  // Rejected: a non-standard baud rate, 9 and 4 data bits, and parity or stop values outside their
  // enums. Each sets InvalidSetting.
  for (const Bad& bad : {Bad{12345, 8, 0, 0}, Bad{9600, 9, 0, 0}, Bad{9600, 4, 0, 0},
                         Bad{9600, 8, 5, 0}, Bad{9600, 8, 0, 3}}) {
    EXPECT_FALSE(port.setConfiguration(bad.baud, bad.bits,
                                       static_cast<CommPort::Parity>(bad.parity),
                                       static_cast<CommPort::StopBits>(bad.stop)));
    EXPECT_EQ(CommPort::InvalidSetting, port.lastError());
  }
  EXPECT_TRUE(port.setConfiguration(115200, 8, CommPort::ParNone, CommPort::Stop1));
  EXPECT_TRUE(port.reapply(reinterpret_cast<const unsigned char*>(""), 0));
  // The port still works after all of it.
  terminal.Write({0x7E});
  unsigned char byte = 0;
  EXPECT_EQ(1u, port.read(&byte, 1, 1000));
  EXPECT_EQ(0x7E, byte);
}

// A pseudo-terminal has no modem lines: asking for a state the line cannot take fails, asking for
// the state it already has succeeds, CTS and DSR read false, and handshaking is accepted with no
// error left behind.
TEST_F(PosixCommPortTest, PseudoTerminalHasNoModemLinesAndThatIsFine) {
  ASSERT_TRUE(port.open(kPort));
  EXPECT_FALSE(port.setRts(true));  // RTS starts off
  EXPECT_TRUE(port.setRts(false));
  EXPECT_TRUE(port.setDtr(false));  // DTR starts on
  EXPECT_FALSE(port.getCts());
  EXPECT_FALSE(port.getDsr());
  EXPECT_TRUE(port.setHandshaking(CommPort::HandShakeCts, false, 0x11, 0x13));
  EXPECT_EQ(CommPort::NoError, port.lastError());
  EXPECT_EQ(0, port.lastSystemError());
}

// Notify and bits() may run on different threads, so both take the lock. The recorded bits only
// accumulate and are never cleared.
class EventRecorder : public CommPort::Observer {
 public:
  void Notify(const CommPort::EventSet& events) override {
    std::lock_guard lock(m_lock);
    m_bits |= events.bits();
  }
  std::uint32_t bits() {
    std::lock_guard lock(m_lock);
    return m_bits;
  }

 private:
  std::mutex m_lock;
  std::uint32_t m_bits = 0;
};

// RxChar is expected after an incoming byte, and TxEmpty after a write. The recorder is detached
// before close.
TEST_F(PosixCommPortTest, ObserversHearReceivedBytesAndTransmitEmpty) {
  EventRecorder recorder;
  port.attach(&recorder);
  ASSERT_TRUE(port.open(kPort));
  terminal.Write({0x01});
  EXPECT_TRUE(waitFor([&] { return recorder.bits() & CommPort::EventSet::RxChar; }));
  const unsigned char byte = 2;
  ASSERT_TRUE(port.write(&byte, 1));
  EXPECT_TRUE(waitFor([&] { return recorder.bits() & CommPort::EventSet::TxEmpty; }));
  port.detach(&recorder);
  ASSERT_TRUE(port.close());
}

// Asks the port for its waiting bytes on every RxChar, as a data callback would.
class CountingObserver : public CommPort::Observer {
 public:
  // Keeps a reference to the port, so it must not outlive it.
  explicit CountingObserver(CommPort& port) : m_port(port) {}
  void Notify(const CommPort::EventSet& events) override {
    if (events.has(CommPort::EventSet::RxChar)) {
      // Calls back into the port from inside Notify, so the port must answer bytesAvailable during
      // a notification.
      m_seen.store(m_port.bytesAvailable());
    }
  }
  std::size_t seen() const { return m_seen.load(); }

 private:
  CommPort& m_port;
  std::atomic<std::size_t> m_seen{0};
};

// The far end keeps writing every millisecond while the port closes. The observer may be calling
// bytesAvailable at that moment, and close must still return true without blocking.
TEST_F(PosixCommPortTest, ObserverMayAskForWaitingBytesWhileThePortCloses) {
  CountingObserver observer(port);
  port.attach(&observer);
  ASSERT_TRUE(port.open(kPort));
  std::atomic<bool> stop{false};
  std::thread device([&] {
    const unsigned char bytes[] = {0x01, 0x02, 0x03};
    while (!stop) {
      (void)!::write(terminal.Fd(), bytes, sizeof bytes);  // fails once the port is gone
      std::this_thread::sleep_for(1ms);
    }
  });
  ASSERT_TRUE(waitFor([&] { return observer.seen() > 0; }));
  EXPECT_TRUE(port.close());
  // The writer is stopped only after close, so bytes keep arriving for the whole close.
  stop = true;
  device.join();
  port.detach(&observer);
}

}  // namespace
}  // namespace Halvo::Communication
