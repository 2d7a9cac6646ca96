// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/testing/LineFaults.h"

namespace Halvo::Testing {
namespace {

using Simulator::Fault;
using Simulator::FaultKind;

// The first byte of an answer's data part: damaging it breaks the package's checksum.
constexpr std::uint64_t kFirstDataByte = 22;
constexpr std::uint64_t kNoiseBytes = 40;
constexpr int kLateBeyondTimeoutMs = 1000;
// "Unsuccessful": what the unit answers to a request it cannot carry out.
constexpr std::uint64_t kUnsuccessful = 0x14;

Fault Over(FaultKind kind, const LineStage& stage, std::uint64_t value) {
  return Fault{kind, stage.firstAnswer, stage.firstAnswer + stage.width - 1, value};
}

}  // namespace

std::string_view NameOf(LineFault fault) {
  switch (fault) {
    case LineFault::HangUp:
      return "hang-up";
    case LineFault::Silence:
      return "silence";
    case LineFault::Corrupted:
      return "corrupted checksum";
    case LineFault::Garbage:
      return "garbage bytes";
    case LineFault::Late:
      return "answer too late";
    case LineFault::Status:
      return "iTalk error status";
  }
  return "?";
}

std::vector<Fault> FaultsFor(LineFault fault, const LineStage& stage, int responseTimeoutMs) {
  switch (fault) {
    case LineFault::HangUp:
      return {Fault{FaultKind::HangUp, 1, 1, stage.hangUpAfter}};
    case LineFault::Silence:
      return {Over(FaultKind::Silent, stage, 0)};
    case LineFault::Corrupted:
      return {Over(FaultKind::Corrupt, stage, kFirstDataByte)};
    case LineFault::Garbage:
      // Noise where the answer should be.
      return {Over(FaultKind::Noise, stage, kNoiseBytes), Over(FaultKind::Silent, stage, 0)};
    case LineFault::Late:
      return {Over(FaultKind::Late, stage,
                   static_cast<std::uint64_t>(responseTimeoutMs + kLateBeyondTimeoutMs))};
    case LineFault::Status:
      return {Over(FaultKind::Status, stage, kUnsuccessful)};
  }
  return {};
}

}  // namespace Halvo::Testing
