// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulator/FaultPlan.h"

#include <algorithm>
#include <charconv>

namespace Halvo::Simulator {

namespace {

// Splits at every colon and keeps empty pieces, so the result always has at least one element:
// "late:3:" gives "late", "3" and "". The last piece runs to the end because substr clamps an npos
// length.
std::vector<std::string_view> Split(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t colon = text.find(':', start);
    parts.push_back(text.substr(start, colon - start));
    if (colon == std::string_view::npos) {
      return parts;
    }
    start = colon + 1;
  }
}

// Accepts only a whole, non-empty run of decimal digits that fits in 64 bits; a sign, a trailing
// character or an overflow makes it false.
bool ParseNumber(std::string_view text, std::uint64_t& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && ec == std::errc{} && end == text.data() + text.size();
}

// "*" gives 1 and 0 (every answer), "4" gives 4..4, "3-5" gives 3..5, and "3-" leaves last at 0,
// meaning 3 and every answer after it. Numbers run from 1 to 1,000,000,000, and a range may not
// run backwards.
bool ParseAnswers(std::string_view text, Fault& fault) {
  if (text == "*") {
    fault.firstAnswer = 1;
    fault.lastAnswer = 0;
    return true;
  }
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  const std::size_t dash = text.find('-');
  const std::string_view head = text.substr(0, dash);
  if (!ParseNumber(head, first) || first == 0 || first > 1'000'000'000) {
    return false;
  }
  if (dash == std::string_view::npos) {
    last = first;
  } else if (dash + 1 < text.size()) {
    if (!ParseNumber(text.substr(dash + 1), last) || last < first || last > 1'000'000'000) {
      return false;
    }
  }
  fault.firstAnswer = static_cast<unsigned>(first);
  fault.lastAnswer = static_cast<unsigned>(last);
  return true;
}

struct KindSyntax {
  std::string_view name;
  FaultKind kind;
  std::size_t parts;  // including the name
  const char* usage;
};

constexpr KindSyntax kKinds[] = {
    {"drop", FaultKind::Drop, 3, "drop:ANSWERS:BYTE"},
    {"corrupt", FaultKind::Corrupt, 3, "corrupt:ANSWERS:BYTE"},
    {"late", FaultKind::Late, 3, "late:ANSWERS:MS"},
    {"silent", FaultKind::Silent, 2, "silent:ANSWERS"},
    {"hangup", FaultKind::HangUp, 2, "hangup:BYTES"},
    {"noise", FaultKind::Noise, 3, "noise:ANSWERS:BYTES"},
    {"status", FaultKind::Status, 3, "status:ANSWERS:CODE"},
};

constexpr std::uint64_t kMaxNoise = 65536;

}  // namespace

std::optional<Fault> ParseFault(std::string_view spec, std::string& error) {
  const std::vector<std::string_view> parts = Split(spec);
  // parts[0] exists even for an empty spec, because Split returns at least one piece.
  const auto* syntax = std::find_if(std::begin(kKinds), std::end(kKinds),
                                    [&](const KindSyntax& k) { return k.name == parts[0]; });
  if (syntax == std::end(kKinds)) {
    error = "unknown fault \"" + std::string(spec) +
            "\" (drop, corrupt, late, silent, hangup, noise or status)";
    return std::nullopt;
  }
  Fault fault;
  fault.kind = syntax->kind;
  // A wrong piece count and a bad number end in the same error, which shows the kind's usage, e.g.
  // "bad fault "late:2": expected late:ANSWERS:MS".
  bool ok = parts.size() == syntax->parts;
  if (ok && fault.kind == FaultKind::HangUp) {
    ok = ParseNumber(parts[1], fault.value);
  } else if (ok) {
    ok = ParseAnswers(parts[1], fault) && (parts.size() < 3 || ParseNumber(parts[2], fault.value));
  }
  // Value limits: late at most 600000 ms, noise at most kMaxNoise bytes, and status 1..255, since
  // it becomes the low byte of 0x80NN.
  if (ok && fault.kind == FaultKind::Late && fault.value > 600000) {
    ok = false;
  }
  if (ok && fault.kind == FaultKind::Noise && fault.value > kMaxNoise) {
    ok = false;
  }
  if (ok && fault.kind == FaultKind::Status && (fault.value == 0 || fault.value > 0xFF)) {
    ok = false;
  }
  if (!ok) {
    error = "bad fault \"" + std::string(spec) + "\": expected " + syntax->usage;
    return std::nullopt;
  }
  return fault;
}

// Corruptions go first and use offsets into the unchanged answer, so a byte that is both corrupted
// and dropped is simply removed. Offsets past the end are ignored.
void AnswerFaults::ApplyTo(std::vector<std::uint8_t>& bytes) const {
  for (std::size_t offset : corrupted) {
    if (offset < bytes.size()) {
      // Inverts every bit, e.g. 0x5A becomes 0xA5.
      bytes[offset] = static_cast<std::uint8_t>(~bytes[offset]);
    }
  }
  // Drop from the back so that each offset still names a byte of the original answer.
  std::vector<std::size_t> drops = dropped;
  std::sort(drops.rbegin(), drops.rend());
  // Two drops of one offset remove one byte. Example: drops 3 and 1 on a b c d e erase d, then b,
  // leaving a c e.
  drops.erase(std::unique(drops.begin(), drops.end()), drops.end());
  for (std::size_t offset : drops) {
    if (offset < bytes.size()) {
      bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    }
  }
}

// The bytes come from a fixed recurrence seeded only by the answer number, so a repeated run
// repeats the noise; each byte is bits 16..23 of the state.
std::vector<std::uint8_t> AnswerFaults::NoiseBytes(unsigned answer) const {
  std::vector<std::uint8_t> bytes(noise);
  std::uint32_t state = answer * 2654435761u + 1;
  for (std::uint8_t& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(state >> 16);
  }
  return bytes;
}

// Makes the counts absolute: with 7 answers already sent, "3-5" becomes 10..12, while an open end
// stays 0. A hang-up's byte count is added to the bytes already sent.
void FaultPlan::Arm(Fault fault, unsigned answersSoFar, std::uint64_t bytesSoFar) {
  if (fault.kind == FaultKind::HangUp) {
    fault.value += bytesSoFar;
  } else {
    fault.firstAnswer += answersSoFar;
    if (fault.lastAnswer != 0) {
      fault.lastAnswer += answersSoFar;
    }
  }
  std::lock_guard lock(mutex_);
  faults_.push_back(fault);
}

// Merges every fault that covers the answer: delays and noise counts add up, drops and corruptions
// collect, any silent fault sets silent, and the status armed last wins.
AnswerFaults FaultPlan::ForAnswer(unsigned answer) const {
  AnswerFaults result;
  std::lock_guard lock(mutex_);
  for (const Fault& f : faults_) {
    if (f.kind == FaultKind::HangUp || !f.Covers(answer)) {
      continue;
    }
    switch (f.kind) {
      case FaultKind::Silent:
        result.silent = true;
        break;
      case FaultKind::Late:
        result.lateMs += static_cast<int>(f.value);
        break;
      case FaultKind::Drop:
        result.dropped.push_back(static_cast<std::size_t>(f.value));
        break;
      case FaultKind::Corrupt:
        result.corrupted.push_back(static_cast<std::size_t>(f.value));
        break;
      case FaultKind::Noise:
        result.noise += static_cast<std::size_t>(f.value);
        break;
      case FaultKind::Status:
        result.status = static_cast<std::uint8_t>(f.value);
        break;
      case FaultKind::HangUp:
        break;
    }
  }
  return result;
}

// With several hang-ups armed, the smallest byte count wins.
std::optional<std::uint64_t> FaultPlan::HangUpAfter() const {
  std::lock_guard lock(mutex_);
  std::optional<std::uint64_t> earliest;
  for (const Fault& f : faults_) {
    if (f.kind == FaultKind::HangUp && (!earliest || f.value < *earliest)) {
      earliest = f.value;
    }
  }
  return earliest;
}

}  // namespace Halvo::Simulator
