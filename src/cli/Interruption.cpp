// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Interruption.h"

#include <atomic>

namespace Halvo::Cli {
namespace {

std::atomic<bool> g_raised{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void OnSignal(int signal) {
  g_raised.store(true);
  // The next one is not caught: a user who presses Ctrl-C twice wants out now.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
}

}  // namespace

Interruption::Interruption() {
  g_raised.store(false);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &previousInt_);
  sigaction(SIGTERM, &action, &previousTerm_);
  sigaction(SIGHUP, &action, &previousHup_);
}

Interruption::~Interruption() {
  sigaction(SIGINT, &previousInt_, nullptr);
  sigaction(SIGTERM, &previousTerm_, nullptr);
  sigaction(SIGHUP, &previousHup_, nullptr);
}

bool Interruption::Raised() const {
  return g_raised.load();
}

}  // namespace Halvo::Cli
