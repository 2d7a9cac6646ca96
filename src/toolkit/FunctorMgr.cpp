// SPDX-License-Identifier: LGPL-3.0-or-later
#include "toolkit/FunctorMgr.h"

#include <utility>

#include "toolkit/Diagnostics.h"

namespace Halvo::SwToolkit {

// Receiver and message are set by the window thread before any worker posts; a receiver
// that is replaced later (the stay-on-top change re-creates the window) is the same object.
void FunctorMgr::SetReceiver(IMessageReceiver* receiver, unsigned message) {
  g_receiver = receiver;
  message_ = message;
}

void FunctorMgr::Post(FunctorAbs* functor) {
  Send(PostedCall::Borrowed(*functor));
}

void FunctorMgr::PostOwned(std::unique_ptr<FunctorAbs> functor) {
  Send(PostedCall::Owned(std::move(functor)));
}

void FunctorMgr::Send(PostedCall call) {
  IMessageReceiver* const receiver = g_receiver.load();
  if (!VERIFY(receiver != invalid_handle_value)) {
    Dispatch(std::move(call));  // nobody receives yet: run it here rather than lose it
    return;
  }
  // A refused call has been released already; nothing is left to do with the answer.
  receiver->PostMessage(message_, std::move(call));
}

void FunctorMgr::Dispatch(PostedCall call) {
  call.Execute();
}

void FunctorMgr::ProcessMessages() {
  IMessageReceiver* receiver = g_receiver;
  if (receiver != invalid_handle_value) {
    receiver->ProcessPendingMessages();
  }
}

}  // namespace Halvo::SwToolkit
