#pragma once

#include <optional>
#include <string>
#include <vector>

#include "simulator/FaultPlan.h"

namespace Halvo::Simulator {

struct CommandLine {
  std::optional<std::string> scenarioPath;  // none: the sample scenario
  int baud = 0;
  std::vector<Fault> faults;
  bool help = false;
};

// Parses r7sim's arguments (argv[0] excluded). On failure returns nothing with the reason
// in `error`.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                            std::string& error);

extern const char* const kUsage;

}  // namespace Halvo::Simulator
