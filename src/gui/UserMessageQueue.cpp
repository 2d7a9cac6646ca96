// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/UserMessageQueue.h"

#include <algorithm>
#include <utility>

namespace Halvo::Outdoor {

UserMessageQueue::UserMessageQueue(Show show)
    : timer_(std::make_unique<QTimer>()), show_(std::move(show)) {
  // Coarse timers may fire a few per cent early; a message gets all of its time.
  timer_->setTimerType(Qt::PreciseTimer);
  timer_->setInterval(kFirstDelayMs);
  timer_->callOnTimeout([this] { Tick(); });
}

UserMessageQueue::~UserMessageQueue() {
  Stop();
}

void UserMessageQueue::Append(MessTime message) {
  queue_.push_back(std::move(message));
  // Restarting a running timer would cut short the message on show.
  if (!timer_->isActive()) {
    timer_->start();
  }
}

void UserMessageQueue::Clear() {
  queue_.clear();
}

void UserMessageQueue::Stop() {
  timer_->stop();
  queue_.clear();
}

void UserMessageQueue::Tick() {
  if (queue_.empty()) {
    // The next burst starts at once: its first message need not wait for the last one's time.
    timer_->stop();
    timer_->setInterval(kFirstDelayMs);
    return;
  }
  MessTime next = std::move(queue_.front());
  queue_.erase(queue_.begin());
  timer_->start(std::max(0, next.time));
  show_(next.text);
}

}  // namespace Halvo::Outdoor
