// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "simulator/SimulatedUnit.h"

namespace Halvo::Simulator {

// Cuts the byte stream from the host into packages. Noise and broken packages are skipped
// one byte at a time, so that a good package behind them is still found. A package is
// only taken when it is complete and valid (marks, length and checksum).
class RequestAssembler {
 public:
  // Larger iTalk data parts than this are not requests the unit knows; the bytes are noise.
  static constexpr std::size_t kMaxItalkData = 1024;

  explicit RequestAssembler(bool cspDataOnlyChecksum) : dataOnlyChecksum_(cspDataOnlyChecksum) {}

  void Add(const std::uint8_t* bytes, std::size_t count);
  // The next complete package, or nothing while the buffer holds no complete one.
  std::optional<ReceivedPackage> Next();
  // The line went quiet with a partial package pending: it never will complete, so its
  // leading bytes are given up until a package turns up or nothing is left.
  std::optional<ReceivedPackage> NextAfterSilence();

  std::size_t Pending() const { return buffer_.size(); }
  std::size_t Discarded() const { return discarded_; }

 private:
  enum class Scan { Found, NeedMore, Skip };
  Scan TryItalk(std::optional<ReceivedPackage>& package);
  Scan TryCsp(std::optional<ReceivedPackage>& package);
  void Consume(std::size_t count);
  void SkipByte();

  bool dataOnlyChecksum_;
  std::vector<std::uint8_t> buffer_;
  std::size_t discarded_ = 0;
};

}  // namespace Halvo::Simulator
