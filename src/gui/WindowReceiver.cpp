// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/WindowReceiver.h"

#include <QCoreApplication>
#include <utility>

namespace Halvo::Outdoor {

FunctorEvent::FunctorEvent(unsigned message, std::uintptr_t wParam, SwToolkit::FunctorAbs* functor)
    : QEvent(static_cast<QEvent::Type>(message)), wParam_(wParam), functor_(functor) {}

FunctorEvent::~FunctorEvent() {
  if (wParam_ != 0) {
    delete functor_;
  }
}

void FunctorEvent::Dispatch() {
  SwToolkit::FunctorAbs* functor = std::exchange(functor_, nullptr);
  if (functor != nullptr) {
    SwToolkit::FunctorMgr::Dispatch(wParam_, functor);
  }
}

void WindowReceiver::Attach(QObject* window) {
  std::lock_guard lock(mutex_);
  window_ = window;
}

void WindowReceiver::Detach(QObject* window) {
  std::lock_guard lock(mutex_);
  if (window_ == window) {
    window_ = nullptr;
  }
}

bool WindowReceiver::PostMessage(unsigned message, std::uintptr_t wParam,
                                 SwToolkit::FunctorAbs* lParam) {
  std::lock_guard lock(mutex_);
  if (window_ == nullptr) {
    return false;  // the call stays the poster's
  }
  // postEvent is safe from any thread; holding the lock keeps the window from being
  // detached (and destroyed) half-way through.
  QCoreApplication::postEvent(window_, new FunctorEvent(message, wParam, lParam));
  return true;
}

void WindowReceiver::ProcessPendingMessages() {
  QCoreApplication::processEvents();
}

bool WindowReceiver::Deliver(QEvent* event) {
  auto* call = dynamic_cast<FunctorEvent*>(event);
  if (call == nullptr) {
    return false;
  }
  call->Dispatch();
  return true;
}

}  // namespace Halvo::Outdoor
