// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QEvent>
#include <QObject>
#include <mutex>

#include "toolkit/FunctorMgr.h"
#include "toolkit/Singleton.h"

namespace Halvo::Outdoor {

// A marshalled call on its way to the window thread: a Qt event of the message's number. An
// event that goes with its window unrun takes its call along (FunctorMgr.h).
class FunctorEvent : public QEvent {
 public:
  FunctorEvent(unsigned message, SwToolkit::PostedCall call);

  // Runs the call through FunctorMgr::Dispatch; at most once.
  void Dispatch();

 private:
  SwToolkit::PostedCall call_;
};

// Stands in for the main window's handle: worker threads post to it, and it hands each call
// as a FunctorEvent to the window that is attached. It lives for the whole process (it is
// created before the managers, so it outlasts their worker threads): once the window has
// gone, posts are refused instead of reaching a destroyed object.
class WindowReceiver : public SwToolkit::TSingleton<WindowReceiver>,
                       public SwToolkit::IMessageReceiver {
 public:
  // The window that takes the calls; it handles FunctorEvents in its event().
  void Attach(QObject* window);
  // Only the attached window detaches itself.
  void Detach(QObject* window);

  bool PostMessage(unsigned message, SwToolkit::PostedCall call) override;
  void ProcessPendingMessages() override;

  // Handles a FunctorEvent that reached `window`; false for any other event.
  static bool Deliver(QEvent* event);

 private:
  friend class SwToolkit::TSingleton<WindowReceiver>;
  WindowReceiver() = default;

  std::mutex mutex_;
  QObject* window_ = nullptr;
};

}  // namespace Halvo::Outdoor
