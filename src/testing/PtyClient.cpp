// SPDX-License-Identifier: GPL-3.0-or-later
#include "testing/PtyClient.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace Halvo::Testing {

PtyClient::PtyClient(const std::string& path)
    : PtyEnd(OnHangUp::Stop),
      fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
  // Held exclusively, as a serial program holds its port: a device search of another test
  // running at the same time (one whose settings still name this pseudo-terminal from an
  // earlier run) finds it busy instead of talking into our exchange.
  if (fd_.valid()) {
    ::flock(fd_.get(), LOCK_EX | LOCK_NB);
  }
  termios tio{};
  if (fd_.valid() && ::tcgetattr(fd_.get(), &tio) == 0) {
    ::cfmakeraw(&tio);
    ::tcsetattr(fd_.get(), TCSANOW, &tio);
  }
}

bool PtyClient::HungUp(std::chrono::milliseconds timeout) {
  pollfd p{fd_.get(), POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) {
    return false;
  }
  if ((p.revents & (POLLHUP | POLLERR)) != 0) {
    return true;
  }
  std::uint8_t byte = 0;
  const ssize_t n = ::read(fd_.get(), &byte, 1);
  return n == 0 || (n < 0 && errno == EIO);
}

std::string Hex(const Bytes& bytes) {
  std::string text;
  char digits[4];
  for (std::uint8_t b : bytes) {
    std::snprintf(digits, sizeof digits, "%02X ", b);
    text += digits;
  }
  return text;
}

}  // namespace Halvo::Testing
