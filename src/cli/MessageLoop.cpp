#include "cli/MessageLoop.h"

#include <chrono>

namespace Halvo::Cli {

MessageLoop& MessageLoop::Instance() {
  static MessageLoop loop;
  static const bool registered = [] {
    SwToolkit::FunctorMgr::Instance().SetReceiver(&loop, SwToolkit::FunctorMgr::kMessage);
    return true;
  }();
  (void)registered;
  return loop;
}

MessageLoop::~MessageLoop() {
  for (const Posted& call : posted_) {
    if (call.wParam != 0) {
      delete call.functor;
    }
  }
}

bool MessageLoop::PostMessage(unsigned, std::uintptr_t wParam, SwToolkit::FunctorAbs* lParam) {
  {
    std::lock_guard lock(mutex_);
    posted_.push_back({wParam, lParam});
  }
  arrived_.notify_one();
  return true;
}

void MessageLoop::ProcessPendingMessages() {
  while (RunNext()) {
  }
}

void MessageLoop::RunUntil(const std::function<bool()>& done) {
  while (!done()) {
    if (RunNext()) {
      continue;
    }
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, std::chrono::milliseconds(100), [this] { return !posted_.empty(); });
  }
}

bool MessageLoop::RunNext() {
  Posted call{};
  {
    std::lock_guard lock(mutex_);
    if (posted_.empty()) {
      return false;
    }
    call = posted_.front();
    posted_.pop_front();
  }
  SwToolkit::FunctorMgr::Dispatch(call.wParam, call.functor);
  return true;
}

}  // namespace Halvo::Cli
