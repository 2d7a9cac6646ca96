// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

// Where the transport takes its pauses: after opening a port, before reading the model
// byte, while RTS is held up. The real clock sleeps. A stepped clock only counts, so that
// a fuzz target or a test with a far end that answers at once runs at full speed and can
// still tell which pauses were taken.
class TransportClock {
 public:
  virtual ~TransportClock() = default;
  virtual void Pause(int ms) = 0;

  // The clock every port uses unless it is given another one.
  static TransportClock& Real();
};

class SteppedClock : public TransportClock {
 public:
  void Pause(int ms) override;
  // Milliseconds of all pauses so far, as if they had been slept.
  long long Elapsed() const { return m_elapsedMs; }

 private:
  long long m_elapsedMs = 0;
};
