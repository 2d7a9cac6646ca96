// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "simulator/FaultPlan.h"
#include "simulator/Scenario.h"

namespace Halvo::Simulator {

struct CommandLine {
  std::optional<std::string> scenarioPath;  // none: the sample scenario
  int baud = 0;
  std::vector<Fault> faults;
  AnswerVariants answers;
  bool noModel = false;  // the model byte 0xFF, which names no model
  bool help = false;

  // The loaded scenario with the answer variants of the command line.
  Scenario Apply(Scenario scenario) const;
};

// Parses r7sim's arguments (argv[0] excluded). On failure returns nothing with the reason
// in `error`.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                            std::string& error);

extern const char* const kUsage;

}  // namespace Halvo::Simulator
