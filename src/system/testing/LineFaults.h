// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "simulator/FaultPlan.h"
#include "system/testing/LineStages.h"

namespace Halvo::Testing {

// What can go wrong with the unit's answers.
enum class LineFault {
  HangUp,     // the adapter is pulled out: the line goes dead within the stage
  Silence,    // the unit answers nothing
  Corrupted,  // a byte of the answer is damaged, so its checksum fails
  Garbage,    // bytes arrive, but nothing in them is an answer
  Late,       // the answer comes after the time-out
  Status,     // the unit answers with an iTalk error status
};

inline constexpr std::array<LineFault, 6> kLineFaults = {LineFault::HangUp,    LineFault::Silence,
                                                         LineFault::Corrupted, LineFault::Garbage,
                                                         LineFault::Late,      LineFault::Status};

std::string_view NameOf(LineFault fault);

// The simulator's faults that make `fault` hit the stage, for a unit started afresh.
// responseTimeoutMs is the time the host allows for an answer in that stage.
std::vector<Simulator::Fault> FaultsFor(LineFault fault, const LineStage& stage,
                                        int responseTimeoutMs);

}  // namespace Halvo::Testing
