// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace Halvo::Outdoor {

// Turns SIGINT, SIGTERM and SIGHUP into a call on the window thread, so that stopping the program
// from a terminal or a script closes its window the normal way (the device is let go, the
// unfinished logs are cleared away) instead of killing it half-way.
class SignalCloser {
 public:
  explicit SignalCloser(std::function<void()> close);
  ~SignalCloser();
  SignalCloser(const SignalCloser&) = delete;
  SignalCloser& operator=(const SignalCloser&) = delete;

 private:
  std::function<void()> close_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace Halvo::Outdoor
