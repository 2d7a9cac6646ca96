// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/MessageLoop.h"

#include <chrono>

namespace Halvo::Cli {

MessageLoop& MessageLoop::Instance() {
  static MessageLoop loop;
  // The lambda runs once, on the first call, because it initialises a function-local static. This
  // registers the loop with FunctorMgr before any caller can use it.
  static const bool registered = [] {
    SwToolkit::FunctorMgr::Instance().SetReceiver(&loop, SwToolkit::FunctorMgr::kMessage);
    return true;
  }();
  (void)registered;
  return loop;
}

void MessageLoop::RunUntil(const std::function<bool()>& done) {
  // Each inner RunUntil waits at most 100 ms. Whenever it returns false the loop goes round again,
  // so done() is checked at least that often.
  while (!ReceiverQueue::RunUntil(done, std::chrono::milliseconds(100))) {
  }
}

}  // namespace Halvo::Cli
