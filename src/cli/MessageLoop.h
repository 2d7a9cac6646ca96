// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include "toolkit/ReceiverQueue.h"

namespace Halvo::Cli {

// The terminal's "window thread": the device manager's worker posts its results here, and the
// main thread runs them, and so raises the events, while it waits for a command to finish.
// One per process; it outlives the device manager, whose worker may still post while it is
// destroyed at exit (such calls are dropped unrun).
class MessageLoop : public SwToolkit::ReceiverQueue {
 public:
  // The loop, registered with FunctorMgr as the receiver of posted calls.
  static MessageLoop& Instance();

  // Runs posted calls as they come until done() holds. done() is also asked at least every
  // tenth of a second, so that it may watch a flag that a signal handler sets.
  void RunUntil(const std::function<bool()>& done);

 private:
  MessageLoop() = default;
};

}  // namespace Halvo::Cli
