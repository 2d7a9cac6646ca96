// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>

namespace Halvo::Simulator {

// Timing of a serial line at a baud rate with 10 bits per byte (start, 8 data, stop).
// A baud rate of 0 means an ideal line: everything arrives at once.
class LinePacing {
 public:
  using Clock = std::chrono::steady_clock;

  explicit LinePacing(int baud) : baud_(baud > 0 ? baud : 0) {}

  bool Paced() const { return baud_ > 0; }
  int Baud() const { return baud_; }
  // Time the line needs for `count` bytes.
  Clock::duration WireTime(std::size_t count) const;

  // The host's bytes reach the unit no faster than the line carries them; returns the
  // moment the last of these `count` bytes, seen now, has fully arrived.
  Clock::time_point Received(std::size_t count, Clock::time_point now);
  Clock::time_point ReceiveDone() const { return receiveDone_; }

  // How many bytes of an answer that started at `start` are on the line by `now`.
  std::size_t BytesDue(Clock::time_point start, Clock::time_point now, std::size_t total) const;
  // When the line has carried `count` bytes of an answer that started at `start`.
  Clock::time_point DueTime(Clock::time_point start, std::size_t count) const {
    return start + WireTime(count);
  }

 private:
  int baud_;
  Clock::time_point receiveDone_{};
};

}  // namespace Halvo::Simulator
