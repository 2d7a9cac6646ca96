// SPDX-License-Identifier: LGPL-3.0-or-later
#include "platform/PseudoTerminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace Halvo::Platform {

namespace {

// Reads errno when it is called, so it must come right after the failing step, before any other
// call can change errno.
std::string Reason(const char* step) {
  return std::string(step) + ": " + std::strerror(errno);
}

// Through the other end itself: that is the terminal whose mode the host will find.
bool MakeRaw(const std::string& path, std::string& error) {
  // O_NOCTTY keeps this end from becoming the process's controlling terminal; the descriptor is
  // closed on return.
  const UniqueFd slave(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!slave.valid()) {
    error = Reason("open of the pseudo-terminal's other end");
    return false;
  }
  termios tio{};
  // The current attributes are read first, so cfmakeraw changes only what raw mode needs.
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

std::optional<PseudoTerminal> PseudoTerminal::Open(Line line, std::string& error) {
  // Every early return below closes the master through the UniqueFd.
  UniqueFd master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!master.valid()) {
    error = Reason("posix_openpt");
    return std::nullopt;
  }
  std::array<char, 128> name{};
  // The order is required: the other end can be opened only after grantpt and unlockpt. A name
  // longer than the buffer makes ptsname_r fail, and that counts as a set-up failure.
  if (::grantpt(master.get()) != 0 || ::unlockpt(master.get()) != 0 ||
      ::ptsname_r(master.get(), name.data(), name.size()) != 0) {
    error = Reason("pseudo-terminal set-up");
    return std::nullopt;
  }
  const int flags = ::fcntl(master.get(), F_GETFL);
  // With the master non-blocking, a read with nothing waiting returns at once with EAGAIN instead
  // of holding the caller.
  if (flags < 0 || ::fcntl(master.get(), F_SETFL, flags | O_NONBLOCK) != 0) {
    error = Reason("descriptor flags");
    return std::nullopt;
  }
  // Comes after unlockpt because MakeRaw opens the other end by its name.
  if (line == Line::Raw && !MakeRaw(name.data(), error)) {
    return std::nullopt;
  }
  return PseudoTerminal(std::move(master), name.data());
}

}  // namespace Halvo::Platform
