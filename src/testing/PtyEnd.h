// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

namespace Halvo::Testing {

using Bytes = std::vector<std::uint8_t>;

// Reading and writing one end of a pseudo-terminal with time-outs: what the unit's end a
// test plays (PtyPeer) and the host's end it holds (PtyClient) have in common.
class PtyEnd {
 public:
  // Up to count bytes within the time-out for the whole call (fewer when it ran out).
  Bytes Read(std::size_t count, std::chrono::milliseconds timeout);
  // Everything that arrives within the time-out.
  Bytes Drain(std::chrono::milliseconds timeout);
  // Whatever arrives until the line stays quiet for `quiet`.
  Bytes ReadUntilQuiet(std::chrono::milliseconds quiet);
  // All the bytes, waiting while the line is full; false when it failed first.
  bool Write(const Bytes& bytes);

 protected:
  // What a read does while the other end is closed. The unit's end waits: the host may not
  // have opened its port yet, or opens it again. The host's end stops: the unit is gone.
  enum class OnHangUp { Wait, Stop };

  explicit PtyEnd(OnHangUp onHangUp) : m_onHangUp(onHangUp) {}
  ~PtyEnd() = default;
  PtyEnd(const PtyEnd&) = delete;
  PtyEnd& operator=(const PtyEnd&) = delete;

  virtual int Descriptor() const = 0;

 private:
  OnHangUp m_onHangUp;
};

}  // namespace Halvo::Testing
