#pragma once

#include <csignal>

namespace Halvo::Cli {

// Ctrl-C or a polite kill during a long transfer: the first SIGINT or SIGTERM is noted, so
// that the command can stop the device work and leave the log library in order; a second one
// ends the program at once, as usual. The handlers are restored when this object goes.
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
};

}  // namespace Halvo::Cli
