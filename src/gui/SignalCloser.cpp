// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/SignalCloser.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

#include "toolkit/Diagnostics.h"

namespace Halvo::Outdoor {
namespace {

// A terminal's Ctrl-C, a plain kill or a shutdown, and the terminal or session going away.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The pipe the handler writes to; a signal handler can reach nothing else.
int g_signalPipe[2] = {-1, -1};

extern "C" void OnStopSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

}  // namespace

SignalCloser::SignalCloser(std::function<void()> close) : close_(std::move(close)) {
  if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    VERIFY(!"signal pipe created");
    return;
  }
  notifier_ = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
    char bytes[16];
    while (::read(g_signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    close_();
  });
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int number : kSignals) {
    VERIFY(::sigaction(number, &action, nullptr) == 0);
  }
}

SignalCloser::~SignalCloser() {
  if (!notifier_) {
    return;
  }
  for (const int number : kSignals) {
    std::signal(number, SIG_DFL);
  }
  notifier_.reset();
  ::close(g_signalPipe[0]);
  ::close(g_signalPipe[1]);
  g_signalPipe[0] = g_signalPipe[1] = -1;
}

}  // namespace Halvo::Outdoor
