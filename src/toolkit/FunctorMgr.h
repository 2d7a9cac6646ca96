// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>

#include "toolkit/Functors.h"
#include "toolkit/Singleton.h"

namespace Halvo::SwToolkit {

// What stands in for the main window's handle: something that takes a posted message and
// later hands it back on the window thread through FunctorMgr::Dispatch.
class IMessageReceiver {
 public:
  virtual ~IMessageReceiver() = default;
  // Queues the message for the window thread and returns at once. A receiver that accepts
  // a message with a non-zero wParam owns its functor from then on (and deletes it should
  // the message be dropped unrun); one that refuses returns false and takes nothing: the
  // functor stays the poster's.
  virtual bool PostMessage(unsigned message, std::uintptr_t wParam, FunctorAbs* lParam) = 0;
  // Lets the window thread handle what is pending, once.
  virtual void ProcessPendingMessages() = 0;
};

// Hands deferred calls to the window thread.
class FunctorMgr : public TSingleton<FunctorMgr> {
 public:
  static constexpr unsigned kMessage = 35439;
  static constexpr IMessageReceiver* invalid_handle_value = nullptr;

  void SetReceiver(IMessageReceiver* receiver, unsigned message);
  // The functor is not owned: the poster keeps it alive until it has run.
  void Post(FunctorAbs* functor);
  // The functor is owned by the message: deleted once it has run, or dropped unrun when
  // the window no longer takes calls. For posters that need every posted call to carry its
  // own arguments.
  void PostOwned(FunctorAbs* functor);
  // Runs a received call; deletes it afterwards when wParam is not zero.
  static void Dispatch(std::uintptr_t wParam, FunctorAbs* functor);
  // Lets the receiver process its pending messages once (no-op without a receiver).
  void ProcessMessages();

  IMessageReceiver* Receiver() const { return g_receiver; }
  unsigned Message() const { return message_; }

 private:
  friend class TSingleton<FunctorMgr>;
  FunctorMgr() = default;
  void Send(std::uintptr_t wParam, FunctorAbs* functor);

  std::atomic<IMessageReceiver*> g_receiver{invalid_handle_value};
  std::atomic<unsigned> message_{0};
};

}  // namespace Halvo::SwToolkit
