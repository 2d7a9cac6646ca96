// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "simulator/FaultPlan.h"

namespace Halvo::Simulator {
namespace {

// Each row gives a spec and the fields it must parse to. A single answer number gives equal first
// and last, and "*" gives 1 to 0. The open range "7-" gives 7 to 0, so a last answer of 0 stands
// for no end. hangup takes only a byte count, which lands in value with the answers at 1.
TEST(FaultSpec, ParsesEveryKindAndAnswerSelection) {
  const struct {
    const char* spec;
    FaultKind kind;
    unsigned first;
    unsigned last;
    std::uint64_t value;
  } cases[] = {
      {"drop:3:5", FaultKind::Drop, 3, 3, 5},
      {"corrupt:2-4:0", FaultKind::Corrupt, 2, 4, 0},
      {"late:*:1500", FaultKind::Late, 1, 0, 1500},
      {"silent:7-", FaultKind::Silent, 7, 0, 0},
      {"hangup:100", FaultKind::HangUp, 1, 1, 100},
      {"noise:4:16", FaultKind::Noise, 4, 4, 16},
      {"status:2-3:41", FaultKind::Status, 2, 3, 41},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto fault = ParseFault(c.spec, error);
    // ASSERT rather than EXPECT, because the checks below dereference the optional.
    ASSERT_TRUE(fault.has_value()) << c.spec << ": " << error;
    EXPECT_EQ(fault->kind, c.kind) << c.spec;
    EXPECT_EQ(fault->firstAnswer, c.first) << c.spec;
    EXPECT_EQ(fault->lastAnswer, c.last) << c.spec;
    EXPECT_EQ(fault->value, c.value) << c.spec;
  }
}

// A message only has to contain the expected form. Numbers out of range fail with that same form
// message, as a malformed spec does: answer 0, the reversed range 5-3, status 0 or 256, and 70000
// noise bytes.
TEST(FaultSpec, RejectsWhatItCannotMeanWithTheExpectedForm) {
  const struct {
    const char* spec;
    const char* error;
  } cases[] = {
      {"explode:1", "unknown fault \"explode:1\""},
      {"", "unknown fault"},
      {"drop:1", "expected drop:ANSWERS:BYTE"},
      {"drop:0:1", "expected drop:ANSWERS:BYTE"},
      {"corrupt:x:1", "expected corrupt:ANSWERS:BYTE"},
      {"late:5-3:10", "expected late:ANSWERS:MS"},
      {"late:1:9999999", "expected late:ANSWERS:MS"},
      {"silent:1:2", "expected silent:ANSWERS"},
      {"silent:-2", "expected silent:ANSWERS"},
      {"hangup:", "expected hangup:BYTES"},
      {"hangup:1:2", "expected hangup:BYTES"},
      {"noise:1:70000", "expected noise:ANSWERS:BYTES"},
      {"status:1:0", "expected status:ANSWERS:CODE"},
      {"status:1:256", "expected status:ANSWERS:CODE"},
      {"status:1", "expected status:ANSWERS:CODE"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseFault(c.spec, error).has_value()) << c.spec;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.spec << " gave: " << error;
  }
}

// Arm takes the fault, then the answers and the bytes already sent, and ranges and byte counts run
// on from those. So hangup:50 armed after 400 bytes hangs up at byte 450.
TEST(FaultPlan, ArmedFaultsCountFromTheMomentTheyAreArmed) {
  FaultPlan plan;
  std::string error;
  plan.Arm(*ParseFault("silent:2", error), 10, 0);     // answer 12
  plan.Arm(*ParseFault("late:1-2:30", error), 10, 0);  // answers 11 and 12
  plan.Arm(*ParseFault("drop:*:3", error), 20, 0);     // every answer from 21 on
  plan.Arm(*ParseFault("hangup:50", error), 0, 400);
  EXPECT_EQ(plan.HangUpAfter(), 450u);

  const AnswerFaults a11 = plan.ForAnswer(11);
  EXPECT_FALSE(a11.silent);
  EXPECT_EQ(a11.lateMs, 30);
  EXPECT_EQ(a11.dropped, (std::vector<std::size_t>{}));
  const AnswerFaults a12 = plan.ForAnswer(12);
  EXPECT_TRUE(a12.silent);
  EXPECT_EQ(a12.lateMs, 30);
  const AnswerFaults a13 = plan.ForAnswer(13);
  EXPECT_FALSE(a13.silent);
  EXPECT_EQ(a13.lateMs, 0);
  // drop:*:3 armed after answer 20 has no end, so answer 21 and every later one lose byte 3.
  EXPECT_TRUE(plan.ForAnswer(21).dropped == std::vector<std::size_t>{3});
}

// Overlapping noise is summed per answer: answer 2 gets 5 plus 3, 8 in all, while answer 1 gets
// only 5.
TEST(FaultPlan, NoiseAddsUpAndAStatusReplacesTheAnswer) {
  FaultPlan plan;
  std::string error;
  plan.Arm(*ParseFault("noise:1-2:5", error), 0, 0);
  plan.Arm(*ParseFault("noise:2:3", error), 0, 0);
  plan.Arm(*ParseFault("status:2:20", error), 0, 0);
  const AnswerFaults first = plan.ForAnswer(1);
  const AnswerFaults second = plan.ForAnswer(2);
  EXPECT_EQ(first.noise, 5u);
  EXPECT_FALSE(first.status.has_value());
  EXPECT_EQ(second.noise, 8u);
  EXPECT_EQ(second.status, std::optional<std::uint8_t>(20));
  EXPECT_EQ(second.NoiseBytes(2).size(), 8u);
  EXPECT_EQ(second.NoiseBytes(2), second.NoiseBytes(2));  // the same in every run
}

// Offsets count in the answer before any byte is removed. Dropping 1 and 3 leaves 10 12 14, and
// the duplicate 3 and the out-of-range 99 change nothing. Offset 0 turns 0x10 into 0xEF, its
// bitwise complement, and offset 3 is already gone.
TEST(AnswerFaults, DropsAndCorruptsByOffsetsOfTheOriginalAnswer) {
  AnswerFaults faults;
  faults.dropped = {1, 3, 3, 99};
  faults.corrupted = {0, 3};
  std::vector<std::uint8_t> bytes = {0x10, 0x11, 0x12, 0x13, 0x14};
  faults.ApplyTo(bytes);
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0xEF, 0x12, 0x14}));
}

}  // namespace
}  // namespace Halvo::Simulator
