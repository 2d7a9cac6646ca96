// SPDX-License-Identifier: LGPL-3.0-or-later
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/Diagnostics.h"
#include "toolkit/FunctorMgr.h"
#include "toolkit/Os.h"
#include "toolkit/ReceiverQueue.h"
#include "toolkit/tests/ErrorLogAt.h"

namespace {

using namespace Halvo::SwToolkit;
using Halvo::Os::FunctorThread;

// Records what ran, on which thread, and when it was deleted.
class Recorder {
 public:
  // Locked because notes come from worker threads while the test thread reads them.
  void Note(int value) {
    std::lock_guard lock(mutex_);
    values_.push_back(value);
    threads_.push_back(std::this_thread::get_id());
  }
  // Lets a test check that a deferred call that throws does not end the worker.
  void Throw(int) { throw std::runtime_error("boom"); }
  void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  std::vector<int> Values() {
    std::lock_guard lock(mutex_);
    return values_;
  }
  std::thread::id LastThread() {
    std::lock_guard lock(mutex_);
    return threads_.back();
  }

 private:
  std::mutex mutex_;
  std::vector<int> values_;
  std::vector<std::thread::id> threads_;
};

std::atomic<int> g_deleted{0};

// Counts its own destructions in g_deleted, so tests can tell when an owned functor is deleted; it
// inherits its base's constructors.
class CountedFunctor : public TMemberFunctor1<Recorder, void, int> {
 public:
  using TMemberFunctor<Recorder, void, int>::TMemberFunctor;
  ~CountedFunctor() override { ++g_deleted; }
};

// Four owned functors: RunOne swallows the throwing one, the other three run in push order on the
// worker, and all four are deleted, giving values 1, 2, 3 and a count of 4.
TEST(FunctorThreadTest, RunsInPushOrderDeletesOwnedAndSurvivesThrow) {
  Recorder recorder;
  g_deleted = 0;
  {
    FunctorThread<40> worker;
    ASSERT_TRUE(worker.Resume());
    worker.Queue(new CountedFunctor(&recorder, &Recorder::Note, 1));
    worker.Queue(new CountedFunctor(&recorder, &Recorder::Throw, 0));
    worker.Queue(new CountedFunctor(&recorder, &Recorder::Note, 2));
    worker.Queue(new CountedFunctor(&recorder, &Recorder::Note, 3));
    // Stop sets the flag and queues the borrowed stop functor. Run's second loop then runs
    // whatever is still queued before the thread ends.
    worker.Stop();  // queued work still runs before the thread ends
    EXPECT_TRUE(worker.Join());
    // Read only after Join returns, so the worker's last Note has already happened.
    EXPECT_NE(recorder.LastThread(), std::this_thread::get_id());
  }
  EXPECT_EQ(recorder.Values(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(g_deleted.load(), 4);
}

// On an idle worker, Stop queues the stop functor, which wakes Pop immediately. The second Stop
// loses the compare-exchange and queues nothing.
TEST(FunctorThreadTest, StoppingIdleWorkerWakesItAndSecondStopIsHarmless) {
  FunctorThread<40> worker;
  ASSERT_TRUE(worker.Resume());
  const auto start = std::chrono::steady_clock::now();
  worker.Stop();
  worker.Stop();
  EXPECT_TRUE(worker.Join());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  // After the first Join the thread is no longer joinable.
  EXPECT_FALSE(worker.Join());  // nothing left to wait for
  EXPECT_TRUE(worker.Stopped());
}

// Calls Join from inside a queued functor, so Join runs on the worker thread itself.
class SelfJoiner {
 public:
  explicit SelfJoiner(Halvo::Os::TFunctorThread* thread) : thread_(thread) {}
  void Try() { result = thread_->Join(); }
  std::atomic<int> result{-1};

 private:
  Halvo::Os::TFunctorThread* thread_;
};

TEST(FunctorThreadTest, JoinFromTheWorkerItselfReturnsFalse) {
  FunctorThread<40> worker;
  SelfJoiner joiner(&worker);
  worker.Resume();
  worker.Queue(new TMemberFunctor0<SelfJoiner, void>(&joiner, &SelfJoiner::Try));
  worker.Stop();
  worker.Join();
  // IsCurrentThread makes Join return false, which is stored as 0 and replaces the initial -1.
  EXPECT_EQ(joiner.result.load(), 0);
}

// Without Resume, Shutdown marks the thread abandoned, so Body returns before Run. The queued
// functor is deleted with the queue without running: one deletion, no values.
TEST(FunctorThreadTest, NeverResumedWorkerIsDestroyedWithoutRunningItsQueue) {
  Recorder recorder;
  g_deleted = 0;
  {
    FunctorThread<40> worker;
    worker.Queue(new CountedFunctor(&recorder, &Recorder::Note, 9));
  }
  EXPECT_TRUE(recorder.Values().empty());
  EXPECT_EQ(g_deleted.load(), 1);
}

class FunctorMgrTest : public ::testing::Test {
 protected:
  // The manager is a process-wide singleton, so its receiver is cleared to keep it from reaching
  // the next test.
  void TearDown() override {
    FunctorMgr::Instance().SetReceiver(FunctorMgr::invalid_handle_value, 0);
  }
  std::string ErrorLog() const { return log_.Text(); }

  const Halvo::Testing::TestErrorLog log_{::testing::TempDir() + "functormgr-errorlog.txt"};
};

// With no receiver set, Post runs the call at once on the calling thread and logs one failed
// VERIFY naming FunctorMgr.cpp.
TEST_F(FunctorMgrTest, PostWithoutReceiverRunsAtOnceAndRecordsOneVerify) {
  Recorder recorder;
  // Lives on the stack; Post borrows the call and never deletes it.
  TMemberFunctor1<Recorder, void, int> call(&recorder, &Recorder::Note, 5);
  FunctorMgr::Instance().Post(&call);
  EXPECT_EQ(recorder.Values(), std::vector<int>{5});
  EXPECT_EQ(recorder.LastThread(), std::this_thread::get_id());
  const std::string log = ErrorLog();
  EXPECT_NE(log.find("VERIFY(receiver != invalid_handle_value) failed: file: FunctorMgr.cpp"),
            std::string::npos)
      << log;
}

// The worker posts five borrowed calls. The test thread owns the window and runs them through
// RunUntil, so they run in post order on the test thread and no check fails.
TEST_F(FunctorMgrTest, PostedCallsRunOnTheReceiverThreadInOrder) {
  Halvo::SwToolkit::ReceiverQueue window;
  FunctorMgr::Instance().SetReceiver(&window, FunctorMgr::kMessage);
  Recorder recorder;
  FunctorThread<40> worker;
  worker.Resume();
  // The functors belong to the test and outlive their posts, because Post only borrows them.
  std::vector<std::unique_ptr<TMemberFunctor1<Recorder, void, int>>> calls;
  for (int i = 0; i < 5; ++i) {
    calls.push_back(
        std::make_unique<TMemberFunctor1<Recorder, void, int>>(&recorder, &Recorder::Note, i));
  }
  // A local class that wraps the posting loop, so the loop can be queued on the worker as a member
  // functor.
  class Poster {
   public:
    explicit Poster(decltype(calls)& c) : calls_(c) {}
    void PostAll() {
      for (auto& c : calls_) {
        FunctorMgr::Instance().Post(c.get());
      }
    }

   private:
    decltype(calls)& calls_;
  } poster(calls);
  worker.Queue(new TMemberFunctor0<Poster, void>(&poster, &Poster::PostAll));
  // The five-second limit only bounds a hang; RunUntil returns as soon as all five values are
  // noted.
  ASSERT_TRUE(
      window.RunUntil([&] { return recorder.Values().size() == 5; }, std::chrono::seconds(5)));
  EXPECT_EQ(recorder.Values(), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(recorder.LastThread(), std::this_thread::get_id());
  EXPECT_TRUE(ErrorLog().empty());
}

// A predicate asked once the wait has timed out may run the queue itself, as a command-line
// wait does when it starts a new search (the device manager's search drains the window's
// messages first). Run in a thread of its own, so that a deadlock fails the test.
TEST_F(FunctorMgrTest, APredicateThatRunsTheQueueAfterATimeOutDoesNotDeadlock) {
  Halvo::SwToolkit::ReceiverQueue window;
  FunctorMgr::Instance().SetReceiver(&window, FunctorMgr::kMessage);
  Recorder recorder;
  std::atomic<bool> ended{false};
  bool reached = false;
  std::thread waiter([&] {
    int asked = 0;
    // First call of the predicate: it posts 0, drains it and returns false. RunOne then finds
    // nothing, and WaitForPost times out after 10 ms. The final done() posts 1, drains it and
    // returns true. Both drains happen while RunUntil holds no lock.
    reached = window.RunUntil(
        [&] {
          FunctorMgr::Instance().PostOwned(std::make_unique<TMemberFunctor1<Recorder, void, int>>(
              &recorder, &Recorder::Note, asked));
          window.ProcessPendingMessages();
          return ++asked == 2;  // the second time: after the wait timed out
        },
        std::chrono::milliseconds(10));
    ended = true;
  });
  // Polls for up to ten seconds instead of joining, so a deadlocked waiter fails the test rather
  // than hanging it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!ended) {
    waiter.detach();  // stuck on the queue's lock: it can never be joined
    FAIL() << "the wait deadlocked on its own queue";
  }
  waiter.join();
  EXPECT_TRUE(reached);
  EXPECT_EQ(recorder.Values(), (std::vector<int>{0, 1}));
}

// Dispatch runs both calls but deletes only the owned one, so the count goes from 0 to 1.
TEST(FunctorMgrDispatchTest, RunsBothAndDeletesOnlyAnOwnedCall) {
  Recorder recorder;
  g_deleted = 0;
  CountedFunctor kept(&recorder, &Recorder::Note, 1);
  FunctorMgr::Dispatch(PostedCall::Borrowed(kept));
  EXPECT_EQ(g_deleted.load(), 0);
  FunctorMgr::Dispatch(
      PostedCall::Owned(std::make_unique<CountedFunctor>(&recorder, &Recorder::Note, 2)));
  EXPECT_EQ(g_deleted.load(), 1);
  EXPECT_EQ(recorder.Values(), (std::vector<int>{1, 2}));
}

// Borrowed calls are never the queue's to delete, whether they ran, wait at shutdown or are
// refused; owned ones are deleted exactly once in each of those cases.
TEST_F(FunctorMgrTest, OwnedPostsAreDeletedOnceAfterRunningOrWhenRefused) {
  Recorder recorder;
  g_deleted = 0;
  // Borrowed functors owned by the test. Neither is counted in g_deleted before the test's own
  // scope ends.
  CountedFunctor waiting(&recorder, &Recorder::Note, 5);
  CountedFunctor refused(&recorder, &Recorder::Note, 6);
  auto owned = [&recorder](int value) {
    return std::make_unique<CountedFunctor>(&recorder, &Recorder::Note, value);
  };
  {
    Halvo::SwToolkit::ReceiverQueue window;
    FunctorMgr::Instance().SetReceiver(&window, FunctorMgr::kMessage);
    FunctorMgr::Instance().PostOwned(owned(1));
    FunctorMgr::Instance().PostOwned(owned(2));
    // Owned calls 1 and 2 run and are deleted, so the count is now 2.
    EXPECT_EQ(window.Drain(), 2);
    FunctorMgr::Instance().PostOwned(owned(3));
    FunctorMgr::Instance().Post(&waiting);
    window.Close();  // queued before the window went: freed with the queue, unrun
    // After Close, PostMessage refuses every post. Owned call 4 is deleted at once (count 3),
    // while the borrowed refused call is left alone.
    FunctorMgr::Instance().PostOwned(owned(4));
    FunctorMgr::Instance().Post(&refused);
    EXPECT_EQ(g_deleted.load(), 3);  // refused: dropped at once
    // Cleared before the window goes out of scope, so the manager keeps no pointer to a destroyed
    // queue.
    FunctorMgr::Instance().SetReceiver(FunctorMgr::invalid_handle_value, 0);
  }
  // Destroying the window freed owned call 3 without running it, bringing the count to 4. The
  // borrowed waiting call was not deleted.
  EXPECT_EQ(recorder.Values(), (std::vector<int>{1, 2}));
  EXPECT_EQ(g_deleted.load(), 4);
  EXPECT_TRUE(ErrorLog().empty());  // a window that has gone is no failed check
}

}  // namespace
