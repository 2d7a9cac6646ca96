// SPDX-License-Identifier: LGPL-3.0-or-later
#include "toolkit/FunctorMgr.h"

#include "toolkit/Diagnostics.h"

namespace Halvo::SwToolkit {

// Receiver and message are set by the window thread before any worker posts; a receiver
// that is replaced later (the stay-on-top change re-creates the window) is the same object.
void FunctorMgr::SetReceiver(IMessageReceiver* receiver, unsigned message) {
  g_receiver = receiver;
  message_ = message;
}

void FunctorMgr::Post(FunctorAbs* functor) {
  Send(0, functor);
}

void FunctorMgr::PostOwned(FunctorAbs* functor) {
  Send(1, functor);
}

void FunctorMgr::Send(std::uintptr_t wParam, FunctorAbs* functor) {
  IMessageReceiver* const receiver = g_receiver.load();
  if (!VERIFY(receiver != invalid_handle_value)) {
    Dispatch(wParam, functor);  // nobody receives yet: run it here rather than lose it
    return;
  }
  // A refusal means the window has gone (the program is closing): the call is dropped
  // unrun, and an owned one is deleted here, since a refusing receiver takes nothing.
  if (!receiver->PostMessage(message_, wParam, functor) && wParam != 0) {
    delete functor;
  }
}

void FunctorMgr::Dispatch(std::uintptr_t wParam, FunctorAbs* functor) {
  functor->Execute();
  if (wParam != 0) {
    delete functor;
  }
}

void FunctorMgr::ProcessMessages() {
  IMessageReceiver* receiver = g_receiver;
  if (receiver != invalid_handle_value) {
    receiver->ProcessPendingMessages();
  }
}

}  // namespace Halvo::SwToolkit
