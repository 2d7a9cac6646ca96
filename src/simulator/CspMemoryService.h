// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "simulator/Scenario.h"
#include "simulator/UnitMemory.h"

class TCSPFrame;

namespace Halvo::Simulator {

// Carries out CSP memory packages: reads (0x05, 0x15) answer with the request's parameter
// followed by the bytes read; writes (0x06, 0x16) answer with the address and count.
// The answer is a CSP package with the request's command and the unit's checksum rule.
class CspMemoryService {
 public:
  static constexpr std::uint8_t kRead16 = 0x05;
  static constexpr std::uint8_t kRead32 = 0x15;
  static constexpr std::uint8_t kWrite16 = 0x06;
  static constexpr std::uint8_t kWrite32 = 0x16;
  // Largest package a request can be: a write of 255 bytes at a 32-bit address.
  static constexpr std::size_t kMaxRequestSize = 4 + 4 + 1 + 255;

  CspMemoryService(UnitMemory& memory, CspOptions options, AnswerVariants variants = {})
      : memory_(memory), options_(options), variants_(variants) {}

  static bool IsRequestCommand(std::uint8_t command);

  // The answer package, or nothing when the request is malformed or reaches outside memory.
  std::optional<std::vector<std::uint8_t>> Answer(const TCSPFrame& request);
  // Whether a carried write that was carried out answers the success status alone.
  bool StatusAnswersWrite(const TCSPFrame& request) const;

  const CspOptions& Options() const { return options_; }

 private:
  std::optional<std::uint32_t> Address(const std::uint8_t* bytes, std::size_t size) const;
  std::optional<std::vector<std::uint8_t>> Package(std::uint8_t command,
                                                   const std::vector<std::uint8_t>& data) const;

  UnitMemory& memory_;
  CspOptions options_;
  AnswerVariants variants_;
};

}  // namespace Halvo::Simulator
