// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "cli/CommandLine.h"
#include "cli/Outcome.h"
#include "cli/UnitLink.h"
#include "cli/UnitWatch.h"
#include "core/managers/PortWatch.h"

namespace Halvo::Cli {

// "--wait [SECONDS]": the unit need not be there when the command starts, for a job that runs
// whenever the unit is plugged in. A search that gives up starts again when a serial port
// appears (the program's own port watch) and, for a unit that comes to a port already there,
// a few seconds later; until the unit is reached, the time given has passed while no unit is
// connected (a download under way is never cut short), or the user interrupts. Without
// --wait it changes nothing: the command ends when the first search gives up.
//
// Create it on the main thread once the core session exists.
class UnitWait {
 public:
  using Clock = std::chrono::steady_clock;
  // Between searches of present ports: long enough that an adapter whose other devices
  // reset when opened is left alone most of the time.
  static constexpr std::chrono::seconds kSearchAgainAfter{3};

  // The wait counts from start, the moment the command began.
  UnitWait(const Invocation& invocation, UnitWatch& watch, Clock::time_point start);

  // Opens the link as the command asks. A port the user named that is missing, or where no
  // unit answers, is tried again every half second while waiting.
  static Outcome Open(UnitLink& link, const Invocation& invocation, Clock::time_point start);

  // Asked by the window thread between posted calls: whether the command has reached its end.
  // Starts the next search when one is due.
  bool Done();
  // Whether the time given has passed with no unit connected.
  bool Expired() const;
  // How a wait that expired ends.
  Outcome TimedOut() const;

 private:
  static std::optional<Clock::time_point> DeadlineOf(const Invocation& invocation,
                                                     Clock::time_point start);
  static Outcome TimedOut(int seconds);
  bool SearchDue();

  UnitWatch& watch_;
  std::optional<Clock::time_point> deadline_;  // none: wait without limit
  int seconds_ = 0;
  std::unique_ptr<Outdoor::PortWatch> ports_;  // only while waiting
  std::optional<Clock::time_point> idleSince_;
};

}  // namespace Halvo::Cli
