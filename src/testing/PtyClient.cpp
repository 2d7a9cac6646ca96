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
    : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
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

bool PtyClient::Send(const Bytes& bytes) {
  return ::write(fd_.get(), bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

Bytes PtyClient::Receive(std::size_t count, std::chrono::milliseconds timeout) {
  Bytes received;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (received.size() < count) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{fd_.get(), POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0 ||
        (p.revents & POLLIN) == 0) {
      break;
    }
    std::uint8_t buffer[512];
    const ssize_t n = ::read(fd_.get(), buffer, std::min(sizeof buffer, count - received.size()));
    if (n <= 0) {
      break;
    }
    received.insert(received.end(), buffer, buffer + n);
  }
  return received;
}

Bytes PtyClient::ReceiveUntilQuiet(std::chrono::milliseconds quiet) {
  Bytes received;
  while (true) {
    Bytes more = Receive(4096, quiet);
    if (more.empty()) {
      return received;
    }
    received.insert(received.end(), more.begin(), more.end());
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
