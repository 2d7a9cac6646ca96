// SPDX-License-Identifier: LGPL-3.0-or-later
#include "toolkit/Os.h"

#include <system_error>
#include <utility>

namespace Halvo::Os {

void TSemaphore::Release() {
  {
    std::lock_guard lock(mutex_);
    ++count_;
  }
  ready_.notify_one();
}

void TSemaphore::Wait() {
  std::unique_lock lock(mutex_);
  ready_.wait(lock, [this] { return count_ > 0; });
  --count_;
}

TThreadAbs::TThreadAbs(int /*priority*/, unsigned /*stackSize*/) {
  // std::thread has no portable priority or stack size; normal priority and the default
  // stack are what the workers use anyway.
  try {
    thread_ = std::thread([this] { Body(); });
    created_ = true;
  } catch (const std::system_error&) {
    created_ = false;
  }
}

TThreadAbs::~TThreadAbs() {
  Shutdown();
}

void TThreadAbs::Body() {
  std::unique_lock lock(startMutex_);
  startSignal_.wait(lock, [this] { return resumed_ || abandoned_; });
  if (abandoned_) {
    return;
  }
  lock.unlock();
  Run();
}

bool TThreadAbs::Resume() {
  if (!created_) {
    return false;
  }
  {
    std::lock_guard lock(startMutex_);
    if (resumed_ || abandoned_) {
      return false;
    }
    resumed_ = true;
  }
  startSignal_.notify_one();
  return true;
}

void TThreadAbs::Stop() {
  bool expected = false;
  if (stop_.compare_exchange_strong(expected, true)) {
    Wake();
  }
}

bool TThreadAbs::Join() {
  if (!thread_.joinable() || IsCurrentThread()) {
    return false;
  }
  thread_.join();
  return true;
}

void TThreadAbs::Shutdown() {
  // A thread that was never resumed must not run its body against a dying object.
  {
    std::lock_guard lock(startMutex_);
    if (!resumed_) {
      abandoned_ = true;
    }
  }
  startSignal_.notify_one();
  Stop();
  if (!Join() && thread_.joinable()) {
    thread_.detach();  // destroyed from its own body: nothing may wait for itself
  }
}

bool TFunctorQueue::Push(Msg call) {
  {
    SwToolkit::TLock<TMutex> lock(mutex_);
    nodes_.push_back(std::move(call));
  }
  semaphore_.Release();
  return true;
}

TFunctorQueue::Msg TFunctorQueue::Pop() {
  semaphore_.Wait();
  SwToolkit::TLock<TMutex> lock(mutex_);
  Msg call = std::move(nodes_.front());
  nodes_.pop_front();
  return call;
}

bool TFunctorQueue::Empty() {
  SwToolkit::TLock<TMutex> lock(mutex_);
  return nodes_.empty();
}

void TFunctorThread::RunOne() {
  TFunctorQueue::Msg msg = queue_.Pop();
  try {
    msg.Execute();
  } catch (...) {
    // A failing deferred call must not end the worker; the next one still runs.
  }
}

void TFunctorThread::Run() {
  while (!Stopped()) {
    RunOne();
  }
  while (!queue_.Empty()) {
    RunOne();
  }
}

}  // namespace Halvo::Os
