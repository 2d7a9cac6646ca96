// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "toolkit/Functors.h"
#include "toolkit/NullType.h"

namespace Halvo::Os {

using SwToolkit::FunctorAbs;
using SwToolkit::NoCopy;

// A critical section: entered for the lifetime of a TLock over it.
class TMutex : NoCopy {
 public:
  void Enter() { mutex_.lock(); }
  void Leave() { mutex_.unlock(); }

 private:
  std::mutex mutex_;
};
using CriticalSection = TMutex;

// Counting semaphore starting at zero.
class TSemaphore : NoCopy {
 public:
  void Release();
  void Wait();

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  long count_ = 0;
};
using Semaphore = TSemaphore;

// A thread created suspended: its body runs only after Resume().
class TThreadAbs : NoCopy {
 public:
  TThreadAbs(int priority, unsigned stackSize);
  virtual ~TThreadAbs();

  bool Resume();
  void Stop();
  bool Join();

  bool Stopped() const { return stop_.load(); }
  bool Created() const { return created_; }
  bool IsCurrentThread() const { return thread_.get_id() == std::this_thread::get_id(); }

 protected:
  virtual void Run() = 0;
  virtual void Wake() {}
  // Derived classes call this first in their destructor, while their members still exist.
  void Shutdown();

 private:
  void Body();

  std::atomic<bool> stop_{false};
  std::mutex startMutex_;
  std::condition_variable startSignal_;
  bool resumed_ = false;
  bool abandoned_ = false;
  bool created_ = false;
  std::thread thread_;
};

// First-in first-out queue of deferred calls; its semaphore counts the queued calls.
class TFunctorQueue : NoCopy {
 public:
  // A call as taken out of the queue; an owned one is deleted when it goes, run or not.
  using Msg = SwToolkit::PostedCall;

  bool Push(Msg call);
  Msg Pop();
  bool Empty();

 private:
  TMutex mutex_;
  TSemaphore semaphore_;
  std::deque<Msg> nodes_;
};

// Runs queued functors one after the other; stopping drains what is already queued.
class TFunctorThread : public TThreadAbs {
 public:
  TFunctorThread(int priority = 0, unsigned stackSize = 0) : TThreadAbs(priority, stackSize) {}
  ~TFunctorThread() override { Shutdown(); }

  // Takes ownership of a functor allocated with new.
  bool Queue(FunctorAbs* functor) {
    return queue_.Push(SwToolkit::PostedCall::Owned(std::unique_ptr<FunctorAbs>(functor)));
  }
  bool Idle() { return queue_.Empty(); }

 protected:
  void Run() override;
  void Wake() override { queue_.Push(SwToolkit::PostedCall::Borrowed(stopFunctor_)); }

 private:
  struct StopFunctor : FunctorAbs {
    void Execute() override {}
  };
  void RunOne();

  TFunctorQueue queue_;
  StopFunctor stopFunctor_;
};

template <int N>
class FunctorThread : public TFunctorThread {
 public:
  FunctorThread() : TFunctorThread(0, 0) {}
};

}  // namespace Halvo::Os
