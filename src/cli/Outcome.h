// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <utility>

namespace Halvo::Cli {

// Exit statuses, so that scripts can tell a missing unit from a broken file.
struct ExitStatus {
  static constexpr int kOk = 0;
  static constexpr int kFailed = 1;         // a file, the device library, the unit refused
  static constexpr int kUsage = 2;          // the command line is not understood
  static constexpr int kNoUnit = 3;         // no unit found, unit lost, port missing or held
  static constexpr int kInterrupted = 130;  // as a shell reports SIGINT
};

// How a command ended: an exit status and, on failure, the one line that says why.
struct Outcome {
  int status = ExitStatus::kOk;
  std::string error;

  static Outcome Ok() { return {}; }
  static Outcome Fail(int status, std::string error) { return {status, std::move(error)}; }
  bool Succeeded() const { return status == ExitStatus::kOk; }
};

}  // namespace Halvo::Cli
