// SPDX-License-Identifier: LGPL-3.0-or-later
#include "platform/serial/PosixCommPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <thread>
#include <utility>

#include "platform/comm/CommPortFactory.h"
#include "toolkit/Diagnostics.h"

namespace Halvo::Communication {

namespace {

using Clock = std::chrono::steady_clock;

struct Speed {
  int baud;
  speed_t code;
};
// Only these rates are accepted. Any other rate, such as 14400, makes SpeedOf fail, and
// doConfigurate then reports InvalidSetting.
constexpr Speed kSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

bool SpeedOf(int baud, speed_t& code) {
  for (const Speed& speed : kSpeeds) {
    if (speed.baud == baud) {
      code = speed.code;
      return true;
    }
  }
  return false;
}

// Anything other than 5, 6 or 7 maps to eight bits. doConfigurate has already rejected values
// outside 5 to 8.
tcflag_t SizeOf(std::uint8_t dataBits) {
  switch (dataBits) {
    case 5:
      return CS5;
    case 6:
      return CS6;
    case 7:
      return CS7;
    default:
      return CS8;
  }
}

// Mark and space parity use the stick-parity flag CMSPAR. With PARODD the parity bit is always 1
// (mark); without it the bit is always 0 (space). Any other value gives no parity.
tcflag_t ParityOf(CommPort::Parity parity) {
  switch (parity) {
    case CommPort::ParOdd:
      return PARENB | PARODD;
    case CommPort::ParEven:
      return PARENB;
    case CommPort::ParMark:
      return PARENB | CMSPAR | PARODD;
    case CommPort::ParSpace:
      return PARENB | CMSPAR;
    default:
      return 0;
  }
}

// EWOULDBLOCK comes from the non-blocking flock when another process holds the lock, and EBUSY
// from another open's TIOCEXCL. Both count as busy, as does missing permission. Other errors, such
// as ENOTTY, are SystemError.
CommPort::Error OpenError(int errnoValue) {
  switch (errnoValue) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return CommPort::NoSuchPort;
    case EBUSY:
    case EWOULDBLOCK:
    case EACCES:
    case EPERM:
      return CommPort::PortBusy;
    default:
      return CommPort::SystemError;
  }
}

// Time for a write to leave: its characters at the line's speed, plus a second of slack for
// a line that flow control holds up for a moment.
Clock::duration WriteTime(std::size_t count, int baudRate) {
  // Counts ten bits per character. Example: 100 bytes at 9600 baud give 1000 + 1000000 / 9600 =
  // 1104 ms. A rate of 0 or below is taken as 9600.
  const long long perMille = static_cast<long long>(count) * 10 * 1000;
  return std::chrono::milliseconds(1000 + perMille / (baudRate > 0 ? baudRate : 9600));
}

// Returns the kernel thread id, so that traces from different threads can be told apart.
unsigned long ThreadNumber() {
  return static_cast<unsigned long>(::gettid());
}

}  // namespace

PosixCommPort::PosixCommPort(PortNames names) : m_names(std::move(names)) {}

PosixCommPort::~PosixCommPort() {
  if (isOpen()) {
    close();
  }
}

PosixCommPort::Opened PosixCommPort::openDevice(const std::string& path, bool exclusive) {
  Opened result;
  // Only a character device can be a serial line; anything else is not opened at all (a
  // named pipe would hold the open).
  struct stat node {};
  // When stat itself fails, the open is still tried and reports its own errno, such as ENOENT.
  if (::stat(path.c_str(), &node) == 0 && !S_ISCHR(node.st_mode)) {
    result.errnoValue = ENOTTY;
    return result;
  }
  termios settings{};
  // O_NONBLOCK keeps the open from waiting for carrier and makes a full write buffer return
  // EAGAIN, which rawWrite handles. O_NOCTTY keeps the line from becoming the process's
  // controlling terminal.
  result.fd.reset(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  // No serial line at all before a held one: a device that others hold open and lock (as
  // /dev/null may be) is no busy port.
  if (!result.fd.valid() || ::tcgetattr(result.fd.get(), &settings) != 0 ||
      ::flock(result.fd.get(), LOCK_EX | LOCK_NB) != 0 ||
      (exclusive && ::ioctl(result.fd.get(), TIOCEXCL) != 0)) {
    // errno is read before reset, because the close in reset could overwrite it.
    result.errnoValue = errno;
    result.fd.reset();
  }
  return result;
}

PosixCommPort::Opened PosixCommPort::openByName(const char* portName, bool exclusive,
                                                std::string& path) {
  const std::string name = portName ? portName : "";
  path = m_names.Resolve(name);
  // A name that resolves to nothing fails with ENOENT, and the failure is logged under the name
  // itself. Otherwise it is logged under the resolved path.
  Opened opened = path.empty() ? Opened{Platform::UniqueFd(), ENOENT} : openDevice(path, exclusive);
  if (!opened.fd.valid()) {
    onOpenFailed(path.empty() ? name : path, opened.errnoValue);
  }
  return opened;
}

void PosixCommPort::onOpenFailed(const std::string& path, int errnoValue) {
  // Both the raw errno and the CommPort error it maps to are kept, so callers can tell a busy port
  // from a missing one.
  setSystemError(errnoValue);
  setError(OpenError(errnoValue));
  if (errnoValue == EACCES || errnoValue == EPERM) {
    // Usually the user is not in the group that owns the device (dialout).
    DebugTrace() << "PosixCommPort::open(" << path << "): permission denied\n";
  } else {
    DebugTrace() << "PosixCommPort::open(" << path << "): " << std::strerror(errnoValue) << "\n";
  }
}

bool PosixCommPort::open(const char* portName) {
  // The write lock is taken before the read lock, the same order that close and half-duplex write
  // use.
  std::lock_guard writeLock(m_writeLock);
  std::lock_guard readLock(m_readLock);
  if (isOpen()) {
    setError(CommPort::PortBusy);
    return false;
  }
  std::string path;
  // The port is opened exclusively: TIOCEXCL makes later opens of the node fail with EBUSY until
  // close clears it.
  Opened opened = openByName(portName, true, path);
  if (!VERIFY(opened.fd.valid())) {
    return false;
  }
  m_fd = std::move(opened.fd);
  // m_activeFd is the descriptor the line and settings methods read. It is -1 whenever the port is
  // closed.
  m_activeFd.store(m_fd.get());
  m_deviceGone.store(false);
  // Drops any bytes left over from an earlier session.
  m_queue.purge();
  // Configuration and handshaking are applied before the threads start. Any failure stops whatever
  // threads were made and closes the descriptor, so the port stays closed.
  if (!VERIFY(doConfigurate()) || !VERIFY(doSetHandshaking()) || !startThreads()) {
    stopThreads();
    m_activeFd.store(-1);
    m_fd.reset();
    return false;
  }
  // A number that portNumberOf finds in the name comes first. Otherwise the resolved path is
  // looked up, so a by-id path still gets its COM number, or 0.
  int number = portNumberOf(portName);
  if (number == 0) {
    number = m_names.NumberOf(path);
  }
  setError(CommPort::NoError);
  setSystemError(0);
  setOpen(true, number);
  std::this_thread::sleep_for(std::chrono::milliseconds(kOpenSettleMs));
  DebugTrace() << "PosixCommPort::open(" << number << ")\n";
  return true;
}

// Both threads get the raw descriptor and report through this object. A throw while creating them
// counts as ENOMEM, and a thread that did not come up counts as EAGAIN.
bool PosixCommPort::startThreads() {
  try {
    DebugTrace() << "Create EventThread\n";
    CommEventsIf& events = *this;
    ErrorObserverIf& errors = *this;
    m_pEventThread = std::make_unique<EventThread>(m_fd.get(), events, errors);
    DebugTrace() << "Create ReaderThread\n";
    m_pReaderThread = std::make_unique<ReaderThread>(m_fd.get(), events, errors);
  } catch (const std::exception&) {
    onSystemError(ENOMEM);
    return false;
  }
  if (!m_pEventThread->Created() || !m_pReaderThread->ready()) {
    onSystemError(EAGAIN);
    return false;
  }
  return m_pEventThread->Resume() && m_pReaderThread->Resume();
}

// Each thread is stopped and joined before its object is freed, so none of its callbacks run
// afterwards. The reader thread goes first.
void PosixCommPort::stopThreads() {
  if (m_pReaderThread) {
    DebugTrace() << "Terminate ReaderThread\n";
    m_pReaderThread->Stop();
    VERIFY(m_pReaderThread->Join());
    m_pReaderThread.reset();
  }
  if (m_pEventThread) {
    DebugTrace() << "Terminate EventThread\n";
    m_pEventThread->Stop();
    VERIFY(m_pEventThread->Join());
    m_pEventThread.reset();
  }
}

// Checks the port without keeping it: there is no exclusive mode, no lock is taken, and the opened
// descriptor is not kept. It fails as busy while this object has a port open.
bool PosixCommPort::probe(const char* portName) {
  if (isOpen()) {
    setError(CommPort::PortBusy);
    return false;
  }
  std::string path;
  if (!openByName(portName, false, path).fd.valid()) {
    return false;
  }
  setError(CommPort::NoError);
  return true;
}

bool PosixCommPort::close() {
  std::lock_guard writeLock(m_writeLock);
  std::lock_guard readLock(m_readLock);
  if (!isOpen()) {
    setError(CommPort::NotOpen);
    return false;
  }
  const int number = portNumber();
  // The threads end before the descriptor is closed, and m_activeFd is cleared so the line methods
  // stop using it.
  stopThreads();
  DebugTrace() << "Close port\n";
  m_activeFd.store(-1);
  ::ioctl(m_fd.get(), TIOCNXCL);  // a pseudo-terminal has no exclusive mode to leave
  const int result = m_fd.reset();
  // errno is read right after the close, before anything else can change it.
  const int closeErrno = errno;
  setOpen(false, 0);
  m_deviceGone.store(false);
  setSystemError(0);
  // Linux releases the descriptor even when close() reports an error.
  if (result == 0 || closeErrno == EINTR) {
    setError(CommPort::NoError);
  } else {
    onSystemError(closeErrno);
  }
  DebugTrace() << "PosixCommPort::close(" << number << ")\n";
  return lastError() == CommPort::NoError;
}

// m_deviceGone is set by onDeviceGone, possibly on one of the port's threads. The port is closed
// here, on a caller's thread, before that caller takes its own locks, because close takes them
// too.
void PosixCommPort::guard() {
  if (m_deviceGone.load() && isOpen()) {
    DebugTrace() << "PosixCommPort: the device is gone, closing the port\n";
    close();
  }
}

// Reads the settings, changes them and writes them back, so flags the change leaves alone stay as
// the driver had them. A closed port gives EBADF.
bool PosixCommPort::changeSettings(const std::function<void(termios&)>& change) {
  const int fd = m_activeFd.load();
  termios settings{};
  if (fd < 0 || ::tcgetattr(fd, &settings) != 0) {
    onSystemError(fd < 0 ? EBADF : errno);
    return false;
  }
  change(settings);
  if (::tcsetattr(fd, TCSANOW, &settings) != 0) {
    onSystemError(errno);
    return false;
  }
  return true;
}

bool PosixCommPort::doConfigurate() {
  guard();
  const Configuration c = configuration();
  speed_t speed = B0;
  // Any field out of range fails before the line is touched.
  if (!VERIFY(c.m_parity <= CommPort::ParSpace) || !VERIFY(c.m_stopBits <= CommPort::Stop2) ||
      !VERIFY(c.m_dataBits >= 5 && c.m_dataBits <= 8) || !VERIFY(SpeedOf(c.m_baudRate, speed))) {
    setError(CommPort::InvalidSetting);
    return false;
  }
  const bool changed = changeSettings([&c, speed](termios& settings) {
    ::cfmakeraw(&settings);
    // cfmakeraw turns off echo, line editing and character translation. Size, parity and stop bits
    // are then cleared and set from the configuration.
    settings.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    settings.c_cflag |= CLOCAL | CREAD | SizeOf(c.m_dataBits) | ParityOf(c.m_parity);
    if (c.m_stopBits != CommPort::Stop1) {
      settings.c_cflag |= CSTOPB;  // with five data bits the driver sends 1.5 stop bits
    }
    // VMIN 0 and VTIME 0 make a read return at once with whatever data is there.
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    ::cfsetispeed(&settings, speed);  // a speed of the table: cannot fail
    ::cfsetospeed(&settings, speed);
  });
  if (!changed) {
    return false;
  }
  // The rate is kept for WriteTime and for the TxEmpty pause in onCommEvents.
  m_baudRate.store(c.m_baudRate);
  setError(CommPort::NoError);
  return true;
}

bool PosixCommPort::doSetHandshaking() {
  guard();
  const Handshaking h = handshaking();
  // Only no handshake and CTS flow control are accepted. CRTSCTS lets the driver hold back sending
  // while CTS is low.
  if (!VERIFY(h.m_handshake == CommPort::HandShakeOff || h.m_handshake == CommPort::HandShakeCts)) {
    setError(CommPort::InvalidSetting);
    return false;
  }
  const bool changed = changeSettings([&h](termios& settings) {
    if (h.m_handshake == CommPort::HandShakeCts) {
      settings.c_cflag |= CRTSCTS;
    } else {
      settings.c_cflag &= ~CRTSCTS;
    }
  });
  const int fd = m_activeFd.load();
  if (!changed) {
    return false;
  }
  // DTR and RTS are driven to their stored states, so a setDtr or setRts made while the port was
  // closed takes effect when it opens.
  if (!ModemLines::Set(fd, TIOCM_DTR, m_dtr) || !ModemLines::Set(fd, TIOCM_RTS, m_rts)) {
    onSystemError(errno);
    return false;
  }
  setError(CommPort::NoError);
  return true;
}

bool PosixCommPort::write(const unsigned char* data, std::size_t count) {
  // An empty write succeeds before any check, even on a closed port.
  if (count == 0) {
    return true;
  }
  guard();
  if (!VERIFY(data)) {
    setError(CommPort::InvalidSetting);
    return false;
  }
  std::lock_guard writeLock(m_writeLock);
  if (!isOpen()) {
    setError(CommPort::NotOpen);
    return false;
  }
  // Half duplex also takes the read lock, so that no read() call can take the echo bytes away.
  if (handshaking().m_halfDuplex) {
    std::lock_guard readLock(m_readLock);
    return halfDuplexWrite(data, count);
  }
  return rawWrite(data, count);
}

bool PosixCommPort::rawWrite(const unsigned char* data, std::size_t count) {
  const int fd = m_activeFd.load();
  // A single deadline covers the whole buffer, based on its length and the current rate.
  const Clock::time_point deadline = Clock::now() + WriteTime(count, m_baudRate.load());
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd, data + done, count - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      if (!waitWritable(deadline)) {
        break;
      }
    } else if (n == 0 || errno != EINTR) {
      const int error = n == 0 ? EIO : errno;
      IsDeviceGone(error) ? onDeviceGone(error) : onSystemError(error);
      break;
    }
  }
  // done falls short when the wait timed out or an error ended the loop.
  if (!VERIFY(done == count)) {
    setError(CommPort::WriteFailed);
    return false;
  }
  m_pEventThread->requestDrain();
  setError(CommPort::NoError);
  return true;
}

bool PosixCommPort::waitWritable(Clock::time_point deadline) {
  for (;;) {
    // The time left is recomputed on each pass, so interrupted polls never extend the deadline.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      DebugTrace() << "PosixCommPort: the line took no more bytes in time\n";
      return false;
    }
    pollfd fd{m_activeFd.load(), POLLOUT, 0};
    const int ready = ::poll(&fd, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    if (ready < 0) {
      onSystemError(errno);
      return false;
    }
    // A hang-up, an error or an invalid descriptor means the device went away.
    if (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) {
      onDeviceGone(EIO);
      return false;
    }
    if (fd.revents & POLLOUT) {
      return true;
    }
  }
}

bool PosixCommPort::halfDuplexWrite(const unsigned char* data, std::size_t count) {
  // RTS is dropped for the transfer and raised again afterwards. The queue is emptied so that only
  // the echo is read back, and each byte sent must come back unchanged.
  setRts(false);
  m_queue.purge();
  bool result = true;
  if (count > 1) {
    result = rawWrite(data, count - 1) && readEcho(data, count - 1);
  }
  if (result) {
    // The last byte is sent on its own with m_lastByteSent set to 1, which the TxEmpty handling in
    // onCommEvents takes back. Example: 5 bytes go as 4 with their echo, then 1 with its echo; a
    // single byte skips the first step.
    m_lastByteSent.exchange(1);
    result = rawWrite(data + count - 1, 1) && readEcho(data + count - 1, 1);
  }
  setRts(true);
  // After an echo failure the line is left quiet for kEchoFailedPauseMs before returning.
  if (lastError() == CommPort::EchoFailed) {
    DebugTrace() << "sleep(" << kEchoFailedPauseMs << ")\n";
    std::this_thread::sleep_for(std::chrono::milliseconds(kEchoFailedPauseMs));
  }
  VERIFY(result);
  return result;
}

bool PosixCommPort::readEcho(const unsigned char* sent, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    unsigned char ch = 0;
    // Each echo byte gets its own timeout of s_halfDuplexTimeout.
    if (!VERIFY(m_queue.read_front(&ch, 1, s_halfDuplexTimeout) == 1)) {
      DebugTrace() << "sequence: " << i << "/" << count << "\n";
      setError(CommPort::EchoFailed);
      return false;
    }
    if (!VERIFY(ch == sent[i])) {
      DebugTrace() << "sequence: " << i << "/" << count << ", written: " << unsigned{sent[i]}
                   << ", read: " << unsigned{ch} << "\n";
      setError(CommPort::EchoFailed);
      return false;
    }
  }
  setError(CommPort::NoError);
  return true;
}

std::size_t PosixCommPort::read(unsigned char* dest, std::size_t count, unsigned long timeoutMs) {
  if (count == 0) {
    return 0;
  }
  guard();
  if (!VERIFY(dest)) {
    setError(CommPort::InvalidSetting);
    return 0;
  }
  std::lock_guard readLock(m_readLock);
  if (!isOpen()) {
    setError(CommPort::NotOpen);
    return 0;
  }
  // Waits up to timeoutMs for count bytes. Getting fewer sets ReadShort, and the bytes that did
  // arrive are still returned.
  const std::size_t n = m_queue.read_front(dest, count, timeoutMs);
  setError(n == count ? CommPort::NoError : CommPort::ReadShort);
  return n;
}

std::size_t PosixCommPort::bytesAvailable() {
  // The queue's own lock is enough for a count. Taking the read lock as well would deadlock
  // an observer that asks on RxChar while close() waits for the reader thread.
  return m_queue.size();
}

void PosixCommPort::purge() {
  guard();
  std::lock_guard readLock(m_readLock);
  m_queue.purge();
}

bool PosixCommPort::switchLine(std::atomic<bool>& state, int line, bool on) {
  // The stored state is swapped first and the old state returned. The line itself changes only
  // when the state differs and the port is open, so setting a line while closed just records it.
  const bool previous = state.exchange(on);
  const int fd = m_activeFd.load();
  if (previous != on && fd >= 0 && !ModemLines::Set(fd, line, on)) {
    onSystemError(errno);
  }
  return previous;
}

bool PosixCommPort::setRts(bool on) {
  return switchLine(m_rts, TIOCM_RTS, on);
}

bool PosixCommPort::setDtr(bool on) {
  return switchLine(m_dtr, TIOCM_DTR, on);
}

bool PosixCommPort::modemLine(int line) {
  const int fd = m_activeFd.load();
  int bits = 0;
  // A closed port or a failed query leaves bits at 0, so the line reads as low.
  if (fd >= 0 && !ModemLines::Get(fd, bits)) {
    onSystemError(errno);
  }
  return (bits & line) != 0;
}

bool PosixCommPort::getCts() {
  return modemLine(TIOCM_CTS);
}

bool PosixCommPort::getDsr() {
  return modemLine(TIOCM_DSR);
}

void PosixCommPort::onReceived(const unsigned char* bytes, std::size_t count) {
  // Bytes are queued before the event goes out, so an observer woken by RxChar finds them waiting.
  m_queue.push(bytes, count);
  onCommEvents(kRxChar);
}

void PosixCommPort::onCommEvents(unsigned long mask) {
  CommPort::EventSet events;
  if (mask & kTxEmpty) {
    // Only the TxEmpty that follows a half-duplex last byte pauses, for ten bit times (e.g.
    // 10000000 / 9600 = 1041 microseconds), and then RTS goes up.
    if (m_lastByteSent.exchange(0) == 1) {
      // RTS comes back once the last character has left the shift register as well.
      const int baud = m_baudRate.load();
      std::this_thread::sleep_for(std::chrono::microseconds(10'000'000 / (baud > 0 ? baud : 9600)));
      setRts(true);
    }
    events.set(CommPort::EventSet::TxEmpty);
  }
  if (mask & kRxChar) {
    events.set(CommPort::EventSet::RxChar);
  }
  if (mask & kCts) {
    events.set(CommPort::EventSet::CtsChanged);
  }
  if (mask & kDsr) {
    events.set(CommPort::EventSet::DsrChanged);
  }
  try {
    publish(events);
  } catch (...) {
    // An observer's failure must not end the port's threads.
  }
}

void PosixCommPort::onSystemError(int errnoValue) {
  DebugTrace() << "System error code: " << errnoValue << " (" << std::strerror(errnoValue)
               << "), threadId: " << ThreadNumber() << "\n";
  setSystemError(errnoValue);
  setError(CommPort::SystemError);
}

// Only records the loss. The port is then closed by guard on the next read, write, purge,
// configuration or handshaking call.
void PosixCommPort::onDeviceGone(int errnoValue) {
  DebugTrace() << "The device is gone: " << std::strerror(errnoValue) << "\n";
  setSystemError(errnoValue);
  m_deviceGone.store(true);
}

// Registers a factory bound to names, so every port it creates resolves names through this
// mapping.
void RegisterPosixCommPorts(PortNames names) {
  TAbstractFactory<CommPortAbs>::Instance().Register(
      TNewFactory<PosixCommPort, CommPortAbs>::Bind(std::move(names)));
}

}  // namespace Halvo::Communication
