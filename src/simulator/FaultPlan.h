// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Halvo::Simulator {

enum class FaultKind { Drop, Corrupt, Late, Silent, HangUp, Noise, Status };

// One injected line fault. Answers are counted from 1 in the order the unit sends them
// (an answer kept back by Silent still counts); lastAnswer 0 means "and every one after".
struct Fault {
  FaultKind kind = FaultKind::Silent;
  unsigned firstAnswer = 1;
  unsigned lastAnswer = 1;
  // Drop, Corrupt: offset of the byte in the answer (from 0); Late: milliseconds;
  // HangUp: number of bytes sent before the line goes dead; Noise: number of bytes of line
  // noise sent before the answer (also when the answer is kept back); Status: the low byte
  // NN of the error status 0x80NN that the unit answers instead.
  std::uint64_t value = 0;

  bool Covers(unsigned answer) const {
    return answer >= firstAnswer && (lastAnswer == 0 || answer <= lastAnswer);
  }
};

// Parses "drop:N:BYTE", "corrupt:N:BYTE", "late:N:MS", "silent:N", "hangup:BYTES",
// "noise:N:BYTES" or "status:N:CODE" (1..255), where N is an answer number "3", a range
// "3-5", "3-" (from 3 on) or "*" (every answer).
std::optional<Fault> ParseFault(std::string_view spec, std::string& error);

// What happens to one answer.
struct AnswerFaults {
  bool silent = false;
  int lateMs = 0;
  std::vector<std::size_t> dropped;    // byte offsets
  std::vector<std::size_t> corrupted;  // byte offsets; each byte is inverted
  std::size_t noise = 0;               // bytes of noise before the answer
  std::optional<std::uint8_t> status;  // an error status answers instead

  // Applies drops and corruptions to the answer's bytes.
  void ApplyTo(std::vector<std::uint8_t>& bytes) const;
  // The noise that goes out before answer number `answer`: the same for every run.
  std::vector<std::uint8_t> NoiseBytes(unsigned answer) const;
};

// The faults in force; shared between the serving thread and whoever arms new ones.
class FaultPlan {
 public:
  // Answers and bytes in `fault` count from now on: answer 1 is the next one.
  void Arm(Fault fault, unsigned answersSoFar, std::uint64_t bytesSoFar);
  AnswerFaults ForAnswer(unsigned answer) const;
  // Total bytes after which the line goes dead, if a hang-up is armed.
  std::optional<std::uint64_t> HangUpAfter() const;

 private:
  mutable std::mutex mutex_;
  std::vector<Fault> faults_;
};

}  // namespace Halvo::Simulator
