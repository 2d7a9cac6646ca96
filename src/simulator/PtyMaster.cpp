// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulator/PtyMaster.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace Halvo::Simulator {

namespace {

// Reads errno, so it must be called straight after the failing call.
std::string Reason(const char* step) {
  return std::string(step) + ": " + std::strerror(errno);
}

// O_NOCTTY keeps the other end from becoming this process's controlling terminal. The descriptor
// closes on return; the raw settings belong to the terminal, not to the descriptor.
bool MakeRaw(const std::string& path, std::string& error) {
  const Platform::UniqueFd slave(::open(path.c_str(), O_RDWR | O_NOCTTY));
  if (!slave.valid()) {
    error = Reason("open of the pseudo-terminal's other end");
    return false;
  }
  termios tio{};
  bool ok = ::tcgetattr(slave.get(), &tio) == 0;
  if (ok) {
    ::cfmakeraw(&tio);
    ok = ::tcsetattr(slave.get(), TCSANOW, &tio) == 0;
  }
  if (!ok) {
    error = Reason("raw mode");
  }
  return ok;
}

}  // namespace

std::unique_ptr<PtyMaster> PtyMaster::Open(std::string& error) {
  const int fd = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (fd < 0) {
    error = Reason("posix_openpt");
    return nullptr;
  }
  // Wrapping the descriptor at once makes every failure below close it.
  std::unique_ptr<PtyMaster> master(new PtyMaster(fd, ""));
  std::array<char, 128> name{};
  // grantpt and unlockpt must succeed before the other end can be opened; ptsname_r writes its
  // path into the 128-byte buffer.
  if (::grantpt(fd) != 0 || ::unlockpt(fd) != 0 || ::ptsname_r(fd, name.data(), name.size()) != 0) {
    error = Reason("pseudo-terminal set-up");
    return nullptr;
  }
  master->path_ = name.data();
  const int flags = ::fcntl(fd, F_GETFL);
  // Non-blocking for the poll loop; close-on-exec keeps started programs from inheriting the
  // descriptor.
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0 ||
      ::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
    error = Reason("descriptor flags");
    return nullptr;
  }
  // MakeRaw opens the other end by its path, so it must follow ptsname_r.
  if (!MakeRaw(master->path_, error)) {
    return nullptr;
  }
  return master;
}

// The counter starts at 0; each Signal adds 1 and makes the descriptor readable.
WakeUp::WakeUp() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

void WakeUp::Signal() {
  const std::uint64_t one = 1;
  // A full counter already wakes every poll, so a failed write loses nothing.
  [[maybe_unused]] const ssize_t written = ::write(fd_.get(), &one, sizeof one);
}

bool WakeUp::Signalled() const {
  pollfd p{fd_.get(), POLLIN, 0};
  // A zero timeout only looks: the counter is not read, so it stays set.
  return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

}  // namespace Halvo::Simulator
