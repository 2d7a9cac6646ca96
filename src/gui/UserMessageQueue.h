// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Halvo::Outdoor {

// Timed user messages for the status label. Each message stays for its own display time
// before the next one replaces it; the last one stays until another arrives. The first
// message of a burst appears about 1 ms after it was queued.
class UserMessageQueue {
 public:
  struct MessTime {
    std::string text;
    int time = 0;  // display time in milliseconds
  };
  using Show = std::function<void(const std::string& text)>;

  explicit UserMessageQueue(Show show);
  ~UserMessageQueue();
  UserMessageQueue(const UserMessageQueue&) = delete;
  UserMessageQueue& operator=(const UserMessageQueue&) = delete;

  // Queues the message; a message already on show keeps its full time.
  void Append(MessTime message);
  // Forgets the queued messages; the one on show stays.
  void Clear();
  // Stops the timer for good (the label is going away).
  void Stop();

  bool Running() const { return timer_->isActive(); }
  std::size_t Pending() const { return queue_.size(); }

 private:
  static constexpr int kFirstDelayMs = 1;
  void Tick();

  std::vector<MessTime> queue_;
  std::unique_ptr<QTimer> timer_;
  Show show_;
};

}  // namespace Halvo::Outdoor
