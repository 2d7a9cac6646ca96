// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace Halvo::Cli {

// The whole program: runs the command of the arguments (without the program's name), writes
// its output to out and, on failure, one line to err; returns the exit status.
int RunProgram(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

}  // namespace Halvo::Cli
