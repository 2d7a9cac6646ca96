// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/WindowReceiver.h"

#include <QCoreApplication>
#include <utility>

namespace Halvo::Outdoor {

FunctorEvent::FunctorEvent(unsigned message, SwToolkit::PostedCall call)
    : QEvent(static_cast<QEvent::Type>(message)), call_(std::move(call)) {}

void FunctorEvent::Dispatch() {
  if (call_) {
    SwToolkit::FunctorMgr::Dispatch(std::move(call_));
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

bool WindowReceiver::PostMessage(unsigned message, SwToolkit::PostedCall call) {
  std::lock_guard lock(mutex_);
  if (window_ == nullptr) {
    return false;
  }
  // postEvent is safe from any thread and takes the event; holding the lock keeps the window
  // from being detached (and destroyed) half-way through.
  QCoreApplication::postEvent(window_, new FunctorEvent(message, std::move(call)));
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
