// SPDX-License-Identifier: GPL-3.0-or-later
#include "testing/PtyEnd.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace Halvo::Testing {

namespace {

using Clock = std::chrono::steady_clock;

// Floored at zero so poll never gets a negative wait, which would block without end.
int MsLeft(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

Bytes PtyEnd::Read(std::size_t count, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  Bytes bytes;
  while (bytes.size() < count) {
    pollfd p{Descriptor(), POLLIN, 0};
    // Zero means the whole time left passed with nothing to read, so the bytes so far are
    // returned.
    const int ready = ::poll(&p, 1, MsLeft(deadline));
    if (ready == 0) {
      break;
    }
    std::uint8_t buffer[512];
    const std::size_t want = std::min(count - bytes.size(), sizeof buffer);
    // A failed poll, or one ready without POLLIN (a hang-up), is handled like a failed read.
    const ssize_t got = (ready > 0 && (p.revents & POLLIN)) ? ::read(p.fd, buffer, want) : -1;
    if (got > 0) {
      bytes.insert(bytes.end(), buffer, buffer + got);
      continue;
    }
    // The host's end stops at once; the unit's end retries every 2 ms until the deadline.
    if (m_onHangUp == OnHangUp::Stop || MsLeft(deadline) == 0) {
      break;
    }
    // Nobody has the other end open (a closed end keeps poll() ready): look again shortly.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return bytes;
}

Bytes PtyEnd::Drain(std::chrono::milliseconds timeout) {
  // Asks for up to 1 << 20 bytes, so the call ends at the time-out unless that many arrive first.
  return Read(1 << 20, timeout);
}

Bytes PtyEnd::ReadUntilQuiet(std::chrono::milliseconds quiet) {
  Bytes received;
  // Each round waits up to quiet for more, and the first empty round ends the loop, so the call
  // lasts as long as the line keeps talking plus one quiet period.
  for (Bytes more = Read(4096, quiet); !more.empty(); more = Read(4096, quiet)) {
    received.insert(received.end(), more.begin(), more.end());
  }
  return received;
}

bool PtyEnd::Write(const Bytes& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(Descriptor(), bytes.data() + done, bytes.size() - done);
    if (put > 0) {
      done += static_cast<std::size_t>(put);
    } else if (put < 0 && errno != EAGAIN && errno != EINTR) {
      return false;
    } else {
      // A full line (EAGAIN), EINTR or a zero-byte write waits up to 100 ms for room and tries
      // again; there is no overall time-out.
      pollfd p{Descriptor(), POLLOUT, 0};
      ::poll(&p, 1, 100);
    }
  }
  return true;
}

}  // namespace Halvo::Testing
