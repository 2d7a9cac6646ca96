// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Halvo::Testing {

// A program run by a test, with its standard output and error in a file. A child that is
// still running when this object goes is killed.
class ChildProcess {
 public:
  ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               const std::filesystem::path& output);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }

  // Waits until the child ends or the time-out passes. Its exit code, or nothing while it
  // still runs; a child ended by a signal gives 128 + the signal's number.
  std::optional<int> Wait(std::chrono::milliseconds timeout);
  // Ends the child with SIGKILL at once and reaps it.
  void Kill();

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

}  // namespace Halvo::Testing
