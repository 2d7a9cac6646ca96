// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

#include "toolkit/FunctorMgr.h"

namespace Halvo::SwToolkit {

// A window thread without a window: posted calls wait in a queue until the thread that owns
// it drains it (the rule for posted calls is in FunctorMgr.h). The command-line program runs
// its calls so, and the tests stand it in for the main window.
class ReceiverQueue : public IMessageReceiver {
 public:
  bool PostMessage(unsigned /*message*/, PostedCall call) override {
    // Notified under the lock: once the owner has taken the lock after a post, no poster
    // still touches the queue, so the owner may destroy it.
    std::lock_guard lock(mutex_);
    if (closed_) {
      return false;
    }
    calls_.push_back(std::move(call));
    posted_.notify_all();
    return true;
  }

  void ProcessPendingMessages() override { Drain(); }

  // As a window that has gone: every later post is refused.
  void Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }

  // Runs every message queued now; returns how many ran.
  int Drain() {
    int count = 0;
    while (RunOne()) {
      ++count;
    }
    return count;
  }

  // Runs messages as they arrive until the predicate holds or the time-out passes. The
  // predicate runs without the queue's lock: it may raise events whose observers run the
  // queue themselves.
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      if (!RunOne() && !WaitForPost(deadline)) {
        return done();
      }
    }
    return true;
  }

  std::size_t Pending() {
    std::lock_guard lock(mutex_);
    return calls_.size();
  }

 private:
  // Whether a message came before the deadline.
  bool WaitForPost(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    return posted_.wait_until(lock, deadline, [this] { return !calls_.empty(); });
  }

  bool RunOne() {
    PostedCall call;
    {
      std::lock_guard lock(mutex_);
      if (calls_.empty()) {
        return false;
      }
      call = std::move(calls_.front());
      calls_.pop_front();
    }
    FunctorMgr::Dispatch(std::move(call));
    return true;
  }

  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<PostedCall> calls_;
  bool closed_ = false;
};

}  // namespace Halvo::SwToolkit
