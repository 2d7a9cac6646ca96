// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulator/LinePacing.h"

#include <algorithm>

namespace Halvo::Simulator {

namespace {
constexpr long long kBitsPerByte = 10;
}

// Multiplying before dividing keeps whole nanoseconds: 100 bytes at 9600 baud take 10^12/9600 =
// 104166666 ns, about 104 ms.
LinePacing::Clock::duration LinePacing::WireTime(std::size_t count) const {
  if (!Paced()) {
    return Clock::duration::zero();
  }
  const auto nanoseconds = static_cast<long long>(count) * kBitsPerByte * 1'000'000'000LL / baud_;
  return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(nanoseconds));
}

LinePacing::Clock::time_point LinePacing::Received(std::size_t count, Clock::time_point now) {
  // Bytes that come while earlier ones are still on the line queue behind them; after a pause the
  // count starts from now.
  receiveDone_ = std::max(receiveDone_, now) + WireTime(count);
  return receiveDone_;
}

std::size_t LinePacing::BytesDue(Clock::time_point start, Clock::time_point now,
                                 std::size_t total) const {
  if (!Paced() || now >= DueTime(start, total)) {
    return total;
  }
  if (now <= start) {
    return 0;
  }
  const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - start).count();
  // The reverse of WireTime, rounded down to whole bytes: 5 ms at 9600 baud is 4.8 bytes, so 4.
  return static_cast<std::size_t>(elapsed * baud_ / (kBitsPerByte * 1'000'000'000LL));
}

}  // namespace Halvo::Simulator
