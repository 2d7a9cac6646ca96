// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

#include "toolkit/FunctorMgr.h"

namespace Halvo::SwToolkit {

// A window thread without a window: posted calls wait in a queue until the thread that owns
// it drains it. The command-line program runs its calls so, and the tests stand it in for
// the main window.
class ReceiverQueue : public IMessageReceiver {
 public:
  ~ReceiverQueue() override {
    for (const Message& m : messages_) {
      if (m.wParam != 0) {
        delete m.functor;
      }
    }
  }

  bool PostMessage(unsigned message, std::uintptr_t wParam, FunctorAbs* lParam) override {
    // Notified under the lock: once the owner has taken the lock after a post, no poster
    // still touches the queue, so the owner may destroy it.
    std::lock_guard lock(mutex_);
    if (closed_) {
      return false;
    }
    messages_.push_back({message, wParam, lParam});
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
    return messages_.size();
  }

 private:
  struct Message {
    unsigned message;
    std::uintptr_t wParam;
    FunctorAbs* functor;
  };

  // Whether a message came before the deadline.
  bool WaitForPost(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    return posted_.wait_until(lock, deadline, [this] { return !messages_.empty(); });
  }

  bool RunOne() {
    Message m{};
    {
      std::lock_guard lock(mutex_);
      if (messages_.empty()) {
        return false;
      }
      m = messages_.front();
      messages_.pop_front();
    }
    FunctorMgr::Dispatch(m.wParam, m.functor);
    return true;
  }

  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<Message> messages_;
  bool closed_ = false;
};

}  // namespace Halvo::SwToolkit
