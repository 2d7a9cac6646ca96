// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

#include "testing/ReceiverQueue.h"
#include "toolkit/Functors.h"

namespace Halvo::Testing {

// How far the conversation with the unit had got: its answers and the bytes it sent.
struct LineStamp {
  unsigned answers = 0;
  std::uint64_t bytes = 0;
};

// A window queue that notes, for every call the worker posts, how far the line had got at
// that moment. While a call runs on the window thread, CurrentStamp() tells where the worker
// stood when it posted it: the events it raises can so be placed between the unit's answers.
class StampedWindow : public ReceiverQueue {
 public:
  using Source = std::function<LineStamp()>;

  explicit StampedWindow(Source source) : source_(std::move(source)) {}

  bool PostMessage(unsigned message, std::uintptr_t wParam,
                   SwToolkit::FunctorAbs* lParam) override {
    return ReceiverQueue::PostMessage(message, 1,
                                      new StampedCall(*this, lParam, wParam != 0, source_()));
  }

  LineStamp CurrentStamp() const {
    std::lock_guard lock(mutex_);
    return current_;
  }

 private:
  class StampedCall : public SwToolkit::FunctorAbs {
   public:
    StampedCall(StampedWindow& window, SwToolkit::FunctorAbs* call, bool owned, LineStamp stamp)
        : window_(window), call_(call), owned_(owned), stamp_(stamp) {}
    ~StampedCall() override {
      if (owned_) {
        delete call_;
      }
    }
    StampedCall(const StampedCall&) = delete;
    StampedCall& operator=(const StampedCall&) = delete;

    void Execute() override {
      {
        std::lock_guard lock(window_.mutex_);
        window_.current_ = stamp_;
      }
      call_->Execute();
    }

   private:
    StampedWindow& window_;
    SwToolkit::FunctorAbs* call_;
    bool owned_;
    LineStamp stamp_;
  };

  Source source_;
  mutable std::mutex mutex_;
  LineStamp current_;
};

}  // namespace Halvo::Testing
