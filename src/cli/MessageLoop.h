#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

#include "toolkit/FunctorMgr.h"

namespace Halvo::Cli {

// The terminal's "window thread": the device manager's worker posts its results here, and the
// main thread runs them, and so raises the events, while it waits for a command to finish.
// One per process; it outlives the device manager, whose worker may still post while it is
// destroyed at exit (such calls are dropped unrun).
class MessageLoop : public SwToolkit::IMessageReceiver {
 public:
  // The loop, registered with FunctorMgr as the receiver of posted calls.
  static MessageLoop& Instance();
  ~MessageLoop() override;

  bool PostMessage(unsigned message, std::uintptr_t wParam, SwToolkit::FunctorAbs* lParam) override;
  void ProcessPendingMessages() override;

  // Runs posted calls as they come until done() holds. done() is also asked at least every
  // tenth of a second, so that it may watch a flag that a signal handler sets.
  void RunUntil(const std::function<bool()>& done);

 private:
  struct Posted {
    std::uintptr_t wParam;
    SwToolkit::FunctorAbs* functor;
  };

  MessageLoop() = default;
  bool RunNext();

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<Posted> posted_;
};

}  // namespace Halvo::Cli
