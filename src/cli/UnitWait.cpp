// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/UnitWait.h"

#include <thread>

#include "cli/Interruption.h"
#include "core/managers/AppManager.h"

namespace Halvo::Cli {
namespace {

constexpr const char* kWaitingText = "No unit found yet: waiting for it to be plugged in.";
constexpr int kWaitingMessageMs = 1000;

}  // namespace

// The port watch exists only with --wait. Expired reads it only when a deadline exists, which also
// needs --wait, so it is never read while null.
UnitWait::UnitWait(const Invocation& invocation, UnitWatch& watch, Clock::time_point start)
    : watch_(watch), deadline_(DeadlineOf(invocation, start)), seconds_(invocation.waitSeconds) {
  if (invocation.wait) {
    ports_ = std::make_unique<Outdoor::PortWatch>();
  }
}

// There is no deadline without --wait or when waitSeconds is zero or less, so such a wait has no
// time limit. With waitSeconds 30 the deadline is start plus 30 seconds.
std::optional<UnitWait::Clock::time_point> UnitWait::DeadlineOf(const Invocation& invocation,
                                                                Clock::time_point start) {
  if (!invocation.wait || invocation.waitSeconds <= 0) {
    return std::nullopt;
  }
  return start + std::chrono::seconds(invocation.waitSeconds);
}

// Without --wait, or without a named port, the port is opened once. With both, opening is retried
// every 500 ms while the result is no-unit; any other failure or a success is returned at once.
Outcome UnitWait::Open(UnitLink& link, const Invocation& invocation, Clock::time_point start) {
  Outcome outcome = link.Open(invocation.port, false);
  if (!invocation.wait || invocation.port.empty()) {
    return outcome;
  }
  const std::optional<Clock::time_point> deadline = DeadlineOf(invocation, start);
  Interruption interruption;
  while (outcome.status == ExitStatus::kNoUnit) {
    if (interruption.Raised()) {
      return Outcome::Fail(ExitStatus::kInterrupted, "interrupted");
    }
    if (deadline && Clock::now() >= *deadline) {
      return TimedOut(invocation.waitSeconds);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    outcome = link.Open(invocation.port, false);
  }
  return outcome;
}

bool UnitWait::Done() {
  // A unit that answered but cannot be used is there already: waiting longer cannot help.
  if (ports_ == nullptr || watch_.Current() != UnitWatch::State::kGaveUp ||
      watch_.Failure() != Outdoor::SearchFailure::kNoAnswer) {
    return watch_.Finished();
  }
  // Gave up: a new port starts the next search by itself; present ports get one from here.
  if (SearchDue()) {
    Outdoor::AppManager::Instance().Connect();
  }
  return false;
}

// The first idle call starts the idle clock and shows the waiting message once. A search is due
// only after the ports have stayed idle for kSearchAgainAfter, and the clock then restarts, so
// present ports are searched once per period. Any port activity resets the clock.
bool UnitWait::SearchDue() {
  if (!ports_->Idle()) {
    idleSince_.reset();
    return false;
  }
  const Clock::time_point now = Clock::now();
  if (!idleSince_) {
    idleSince_ = now;
    Outdoor::RaiseUserMessage(kWaitingMessageMs, kWaitingText);
  }
  if (now - *idleSince_ < kSearchAgainAfter) {
    return false;
  }
  idleSince_.reset();
  return true;
}

// A passed deadline does not stop the run while a port is connected, so a download already under
// way is not cut off.
bool UnitWait::Expired() const {
  return deadline_ && Clock::now() >= *deadline_ && !ports_->Connected();
}

Outcome UnitWait::TimedOut() const {
  return TimedOut(seconds_);
}

// This form is static so that Open can report a timeout before any UnitWait object exists.
Outcome UnitWait::TimedOut(int seconds) {
  return Outcome::Fail(ExitStatus::kNoUnit,
                       "no unit came within " + std::to_string(seconds) + " seconds");
}

}  // namespace Halvo::Cli
