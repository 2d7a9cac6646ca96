// SPDX-License-Identifier: LGPL-3.0-or-later
#include "platform/serial/PosixCommThreads.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <thread>

#include "toolkit/Diagnostics.h"

namespace Halvo::Communication {

namespace {

// The pause after an unexpected failure of poll() or read(), so that a failure that repeats at
// once neither spins the thread nor floods the error observer.
constexpr auto kErrorPause = std::chrono::milliseconds(100);

unsigned long ThreadNumber() {
  return static_cast<unsigned long>(::gettid());
}

}  // namespace

bool IsDeviceGone(int errnoValue) {
  return errnoValue == EIO || errnoValue == ENXIO || errnoValue == ENODEV;
}

namespace ModemLines {

// ENOTTY and EINVAL are how a driver without modem lines, such as a pseudo-terminal, refuses the
// TIOCM ioctls, so callers treat them as success.
bool Missing(int errnoValue) {
  return errnoValue == ENOTTY || errnoValue == EINVAL;
}

bool Set(int fd, int line, bool on) {
  // TIOCMBIS sets and TIOCMBIC clears only the bits given in line; the other modem lines keep
  // their state.
  if (::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &line) == 0) {
    return true;
  }
  return Missing(errno);
}

bool Get(int fd, int& bits) {
  bits = 0;
  if (::ioctl(fd, TIOCMGET, &bits) == 0) {
    return true;
  }
  // A failure reports no line as set, so on a pseudo-terminal CTS and DSR read false.
  bits = 0;
  return Missing(errno);
}

}  // namespace ModemLines

ReaderThread::ReaderThread(int fd, CommEventsIf& events, ErrorObserverIf& errors)
    : TThreadAbs(1, 0),
      m_fd(fd),
      m_events(events),
      m_errors(errors),
      m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ReaderThread::~ReaderThread() {
  Shutdown();
}

void ReaderThread::Wake() {
  const std::uint64_t one = 1;
  // Writing 1 makes the eventfd readable, which ends the poll() in Run so that the loop can see
  // Stopped().
  if (m_wake.valid() && ::write(m_wake.get(), &one, sizeof one) < 0) {
    m_errors.onSystemError(errno);
  }
}

void ReaderThread::Run() {
  DebugTrace() << "Enter ReaderThread " << ThreadNumber() << "\n";
  // Once receive reports the device gone, the port is left out of poll (count 1): a hung-up
  // descriptor would wake poll at once on every call and spin the loop, so only the wake
  // descriptor is waited on until the thread stops.
  bool watching = true;  // the port is watched until the device is gone
  while (!Stopped()) {
    pollfd fds[2] = {{m_wake.get(), POLLIN, 0}, {m_fd, POLLIN, 0}};
    // No timeout: the thread wakes only for data, a hang-up, an error or Wake().
    if (::poll(fds, watching ? 2 : 1, -1) < 0) {
      if (errno != EINTR) {
        m_errors.onSystemError(errno);
        std::this_thread::sleep_for(kErrorPause);
      }
      continue;
    }
    // Stopped() is checked again so that nothing is handed to the port once shutdown has begun.
    if (watching && fds[1].revents != 0 && !Stopped()) {
      watching = receive(fds[1].revents);
    }
  }
  DebugTrace() << "Exit ReaderThread " << ThreadNumber() << "\n";
}

bool ReaderThread::receive(short revents) {
  // Without POLLIN, poll woke for POLLHUP, POLLERR or POLLNVAL alone.
  if ((revents & POLLIN) == 0) {
    m_errors.onDeviceGone(EIO);  // hang-up or error without anything left to read
    return false;
  }
  const ssize_t n = ::read(m_fd, m_buffer, sizeof m_buffer);
  if (n > 0) {
    m_events.onReceived(m_buffer, static_cast<std::size_t>(n));
    return true;
  }
  // A read of 0 bytes after poll announced data means hang-up; it is reported as EIO.
  if (n == 0 || IsDeviceGone(errno)) {
    m_errors.onDeviceGone(n == 0 ? EIO : errno);
    return false;
  }
  // EAGAIN and EINTR leave any data for the next poll without a report.
  if (errno != EAGAIN && errno != EINTR) {
    m_errors.onSystemError(errno);
    std::this_thread::sleep_for(kErrorPause);
  }
  return true;
}

EventThread::EventThread(int fd, CommEventsIf& events, ErrorObserverIf& errors)
    : TThreadAbs(15, 0), m_fd(fd), m_events(events), m_errors(errors) {
  int bits = 0;
  // A driver that refuses TIOCMGET has no modem lines; Run then waits for drain requests without
  // the 10 ms timeout. m_lines starts from the current state, so only later changes are reported.
  m_hasModemLines = ::ioctl(m_fd, TIOCMGET, &bits) == 0;
  m_lines = bits;
}

EventThread::~EventThread() {
  Shutdown();
}

void EventThread::Wake() {
  std::lock_guard lock(m_lock);
  m_signal.notify_all();
}

void EventThread::requestDrain() {
  std::lock_guard lock(m_lock);
  // The flag stays set until Run takes it, so a request made while Run is draining or sampling is
  // not lost.
  m_drainRequested = true;
  m_signal.notify_all();
}

void EventThread::Run() {
  DebugTrace() << "Enter EventThread " << ThreadNumber() << "\n";
  // The predicate makes the waits ignore spurious wake-ups; wait_for still returns after kSampleMs
  // so that the lines get sampled.
  const auto ready = [this] { return Stopped() || m_drainRequested; };
  while (!Stopped()) {
    bool drainNow = false;
    {
      std::unique_lock lock(m_lock);
      if (m_hasModemLines) {
        m_signal.wait_for(lock, std::chrono::milliseconds(kSampleMs), ready);
      } else {
        m_signal.wait(lock, ready);
      }
      // The request is read and cleared under the lock; several requests made before this point
      // merge into one transmit-empty event.
      drainNow = std::exchange(m_drainRequested, false);
    }
    if (Stopped()) {
      break;
    }
    // kTxEmpty is reported only when drain saw the queue empty, not when it was stopped or the
    // queue could not be read.
    if (drainNow && drain()) {
      m_events.onCommEvents(CommEventsIf::kTxEmpty);
    }
    if (m_hasModemLines) {
      if (const unsigned long mask = sampleLines(); mask != 0) {
        m_events.onCommEvents(mask);
      }
    }
  }
  DebugTrace() << "Exit EventThread " << ThreadNumber() << "\n";
}

bool EventThread::drain() {
  for (;;) {
    int pending = 0;
    if (::ioctl(m_fd, TIOCOUTQ, &pending) != 0) {
      if (ModemLines::Missing(errno)) {
        return true;  // a driver that keeps no output queue has sent everything
      }
      if (!IsDeviceGone(errno)) {
        m_errors.onSystemError(errno);
      }
      return false;
    }
    if (pending <= 0) {
      return true;
    }
    // A wait on the condition variable instead of a sleep lets Wake() at shutdown end the drain at
    // once; wait_for returns true only when the thread is stopped.
    std::unique_lock lock(m_lock);
    if (m_signal.wait_for(lock, std::chrono::milliseconds(kDrainSampleMs),
                          [this] { return Stopped(); })) {
      return false;
    }
  }
}

unsigned long EventThread::sampleLines() {
  int bits = 0;
  if (::ioctl(m_fd, TIOCMGET, &bits) != 0) {
    // The reader reports a device that went away; anything else is worth a line.
    if (!IsDeviceGone(errno)) {
      m_errors.onSystemError(errno);
    }
    // The lines are not sampled after a failure, and Run then waits without a timeout.
    m_hasModemLines = false;
    return 0;
  }
  // XOR of the new and the previous bits marks the lines that changed: previous CTS|DSR and now
  // DSR alone gives CTS, hence kCts. The new bits are kept for the next sample.
  const int changed = bits ^ std::exchange(m_lines, bits);
  unsigned long mask = 0;
  if (changed & TIOCM_CTS) {
    mask |= CommEventsIf::kCts;
  }
  if (changed & TIOCM_DSR) {
    mask |= CommEventsIf::kDsr;
  }
  return mask;
}

}  // namespace Halvo::Communication
