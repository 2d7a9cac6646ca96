// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulator/CommandLine.h"

#include <charconv>

namespace Halvo::Simulator {

// The option names and variant names listed here are the ones ParseCommandLine and ParseAnswer
// compare against, while fault specs go to ParseFault.
const char* const kUsage =
    "Usage: r7sim [--scenario FILE] [--baud N] [--fault SPEC]... [--answer VARIANT]...\n"
    "Serves a simulated R7 wrist unit on a pseudo-terminal. The first line of output is the\n"
    "device path to open as the unit's serial port. Runs until killed or until standard\n"
    "input closes.\n"
    "\n"
    "  --scenario FILE  the unit's content as JSON (default: the built-in sample unit)\n"
    "  --baud N         pace the unit's answers and its reading of requests as a serial\n"
    "                   line of N baud with 10 bits per byte (default: no pacing)\n"
    "  --fault SPEC     inject a line fault; may be given more than once:\n"
    "                     drop:N:BYTE     leave out byte BYTE (from 0) of answer N\n"
    "                     corrupt:N:BYTE  invert byte BYTE of answer N\n"
    "                     late:N:MS       start answer N MS milliseconds late\n"
    "                     silent:N        send no answer N\n"
    "                     hangup:BYTES    hang up the line after BYTES bytes sent\n"
    "                     noise:N:BYTES   send BYTES bytes of line noise before answer N\n"
    "                     status:N:CODE   answer N is the error status 0x80 CODE (1..255)\n"
    "                   N counts answers from 1: 3, 3-5, 3- (from 3 on) or * (all)\n"
    "  --answer VARIANT answer as some real units do; may be given more than once:\n"
    "                     records         waypoint, route and route-point writes answer\n"
    "                                     with the stored record (new id first)\n"
    "                     write-status    memory writes answer the status 0x80 0x00\n"
    "                     other-command   memory answers carry another command byte\n"
    "                     no-model        the model byte is 0xFF, which names no model\n";

namespace {

bool ParseBaud(const std::string& text, int& baud) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), baud);
  // The whole text must be a number: "9600" passes, "9600x" fails because the parse stops before
  // the end, "-1" parses but falls below the range, and an empty text fails.
  return ec == std::errc{} && end == text.data() + text.size() && baud >= 0 && baud <= 4000000;
}

bool ParseAnswer(const std::string& name, CommandLine& line) {
  // Each variant name points at the flag it sets; "no-model" sets CommandLine::noModel rather than
  // an answer variant because Apply turns it into the model byte.
  const struct {
    const char* name;
    bool* flag;
  } variants[] = {
      {"records", &line.answers.recordsToRouteWrites},
      {"write-status", &line.answers.statusToMemoryWrites},
      {"other-command", &line.answers.otherMemoryCommand},
      {"no-model", &line.noModel},
  };
  for (const auto& variant : variants) {
    // Giving a variant twice sets the same flag again; an unknown name sets nothing and returns
    // false.
    if (name == variant.name) {
      *variant.flag = true;
      return true;
    }
  }
  return false;
}

}  // namespace

Scenario CommandLine::Apply(Scenario scenario) const {
  // The scenario's answer variants are replaced as a whole, so any variant the loaded scenario set
  // is overwritten by the command line's, even if that one is off.
  scenario.answers = answers;
  if (noModel) {
    scenario.model = 0xFF;
  }
  return scenario;
}

std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                            std::string& error) {
  CommandLine line;
  // Options are taken left to right: a later --scenario or --baud replaces an earlier one, and
  // each --fault appends.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (option == "--help" || option == "-h") {
      // Parsing goes on after --help, so a bad option later still fails the whole line.
      line.help = true;
      continue;
    }
    // Anything else, including a bare argument, is rejected.
    if (option != "--scenario" && option != "--baud" && option != "--fault" &&
        option != "--answer") {
      error = "unknown option \"" + option + "\"";
      return std::nullopt;
    }
    if (i + 1 >= args.size()) {
      error = option + " needs a value";
      return std::nullopt;
    }
    // The next argument is taken as the value even when it looks like an option, so "--scenario
    // --baud" sets the scenario path to "--baud".
    const std::string& value = args[++i];
    if (option == "--scenario") {
      line.scenarioPath = value;
    } else if (option == "--baud") {
      if (!ParseBaud(value, line.baud)) {
        error = "bad baud rate \"" + value + "\" (0 to 4000000)";
        return std::nullopt;
      }
    } else if (option == "--answer") {
      if (!ParseAnswer(value, line)) {
        error = "unknown answer variant \"" + value + "\"";
        return std::nullopt;
      }
    } else {
      // ParseFault writes its own reason into `error`.
      const auto fault = ParseFault(value, error);
      if (!fault) {
        return std::nullopt;
      }
      line.faults.push_back(*fault);
    }
  }
  return line;
}

}  // namespace Halvo::Simulator
