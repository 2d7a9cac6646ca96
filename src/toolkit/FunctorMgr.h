// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <atomic>
#include <memory>

#include "toolkit/Functors.h"
#include "toolkit/Singleton.h"

namespace Halvo::SwToolkit {

// How a call reaches the window thread, the one rule for every receiver:
// - Worker threads post; the receiver runs the calls later on the window thread, in the order
//   they were posted, each at most once.
// - Who owns a call is its PostedCall. A borrowed call (Post) stays its poster's, who keeps it
//   alive and its arguments unchanged until it has run. An owned call (PostOwned) is deleted by
//   its PostedCall once it has run, or unrun when the receiver refuses it or still holds it
//   when the receiver goes: nobody deletes a posted call by hand.
// - A receiver refuses posts once its window has gone (the program is closing): the call is
//   dropped unrun, and that is no failure.
// - Until a receiver is set, a post runs at once on the poster's thread and is recorded as a
//   failed check.

// What stands in for the main window's handle: something that takes a posted message and
// later hands its call back on the window thread through FunctorMgr::Dispatch.
class IMessageReceiver {
 public:
  virtual ~IMessageReceiver() = default;
  // Queues the call for the window thread and returns at once: true if it was taken, false
  // if it was refused (and so released here).
  virtual bool PostMessage(unsigned message, PostedCall call) = 0;
  // Lets the window thread handle what is pending, once.
  virtual void ProcessPendingMessages() = 0;
};

// Hands deferred calls to the window thread.
class FunctorMgr : public TSingleton<FunctorMgr> {
 public:
  static constexpr unsigned kMessage = 35439;
  static constexpr IMessageReceiver* invalid_handle_value = nullptr;

  void SetReceiver(IMessageReceiver* receiver, unsigned message);
  // Posts a borrowed call.
  void Post(FunctorAbs* functor);
  // Posts an owned call: for posters whose every call carries its own arguments.
  void PostOwned(std::unique_ptr<FunctorAbs> functor);
  // Runs a received call on the window thread, then lets it go.
  static void Dispatch(PostedCall call);
  // Lets the receiver process its pending messages once (no-op without a receiver).
  void ProcessMessages();

  IMessageReceiver* Receiver() const { return g_receiver; }
  unsigned Message() const { return message_; }

 private:
  friend class TSingleton<FunctorMgr>;
  FunctorMgr() = default;
  void Send(PostedCall call);

  std::atomic<IMessageReceiver*> g_receiver{invalid_handle_value};
  std::atomic<unsigned> message_{0};
};

}  // namespace Halvo::SwToolkit
