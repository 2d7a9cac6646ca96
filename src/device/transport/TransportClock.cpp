// SPDX-License-Identifier: LGPL-3.0-or-later
#include "device/transport/TransportClock.h"

#include <chrono>
#include <thread>

namespace {

// Pauses of zero or less return at once.
class SleepingClock : public TransportClock {
 public:
  void Pause(int ms) override {
    if (ms > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
  }
};

}  // namespace

// Built on first use and shared by every caller.
TransportClock& TransportClock::Real() {
  static SleepingClock clock;
  return clock;
}

// Only positive pauses are added.
void SteppedClock::Pause(int ms) {
  if (ms > 0) {
    m_elapsedMs += ms;
  }
}
