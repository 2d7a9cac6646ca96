// SPDX-License-Identifier: GPL-3.0-or-later
// trailmill-cli: the program's work from a terminal or a script.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/Program.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return Halvo::Cli::RunProgram(arguments, stdout, stderr);
}
