// SPDX-License-Identifier: LGPL-3.0-or-later
#include "platform/PseudoTerminal.h"

#include <fcntl.h>
#include <stdlib.h>

#include <cerrno>

namespace Halvo::Platform {

UniqueFd OpenPseudoTerminal(std::string& path) {
  UniqueFd master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  char name[128];
  if (!master.valid() || ::grantpt(master.get()) != 0 || ::unlockpt(master.get()) != 0 ||
      ::ptsname_r(master.get(), name, sizeof name) != 0) {
    const int error = errno;
    master.reset();
    errno = error;
    return master;
  }
  path = name;
  return master;
}

}  // namespace Halvo::Platform
