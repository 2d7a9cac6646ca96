// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "toolkit/Functors.h"
#include "toolkit/ReceiverQueue.h"

namespace Halvo::Testing {

// How far the conversation with the unit had got: its answers and the bytes it sent.
struct LineStamp {
  unsigned answers = 0;
  std::uint64_t bytes = 0;
};

// A window queue that notes, for every call the worker posts, how far the line had got at
// that moment. While a call runs on the window thread, CurrentStamp() tells where the worker
// stood when it posted it: the events it raises can so be placed between the unit's answers.
class StampedWindow : public SwToolkit::ReceiverQueue {
 public:
  using Source = std::function<LineStamp()>;

  explicit StampedWindow(Source source) : source_(std::move(source)) {}

  bool PostMessage(unsigned message, SwToolkit::PostedCall call) override {
    return ReceiverQueue::PostMessage(
        message, SwToolkit::PostedCall::Owned(
                     std::make_unique<StampedCall>(*this, std::move(call), source_())));
  }

  LineStamp CurrentStamp() const {
    std::lock_guard lock(mutex_);
    return current_;
  }

 private:
  // The posted call with its stamp; it owns the call as the post did.
  class StampedCall : public SwToolkit::FunctorAbs {
   public:
    StampedCall(StampedWindow& window, SwToolkit::PostedCall call, LineStamp stamp)
        : window_(window), call_(std::move(call)), stamp_(stamp) {}

    void Execute() override {
      {
        std::lock_guard lock(window_.mutex_);
        window_.current_ = stamp_;
      }
      call_.Execute();
    }

   private:
    StampedWindow& window_;
    SwToolkit::PostedCall call_;
    LineStamp stamp_;
  };

  Source source_;
  mutable std::mutex mutex_;
  LineStamp current_;
};

}  // namespace Halvo::Testing
