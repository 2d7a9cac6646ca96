// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <csignal>

namespace Halvo::Cli {

// Ctrl-C, a polite kill or a closed terminal during a long transfer: the first SIGINT, SIGTERM
// or SIGHUP is noted, so that the command can stop the device work and leave the log library
// in order; a second one ends the program at once, as usual. The handlers are restored when
// this object goes.
class Interruption {
 public:
  Interruption();
  ~Interruption();
  Interruption(const Interruption&) = delete;
  Interruption& operator=(const Interruption&) = delete;

  bool Raised() const;

 private:
  struct sigaction previousInt_ {};
  struct sigaction previousTerm_ {};
  struct sigaction previousHup_ {};
};

}  // namespace Halvo::Cli
