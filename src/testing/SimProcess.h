// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/UniqueFd.h"
#include "testing/ProgramCall.h"

namespace Halvo::Testing {

// Runs the r7sim program as a child process for a test and knows the pseudo-terminal it
// serves on (the first line it prints). The child is killed when this object goes.
class SimProcess {
 public:
  SimProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
    const ProgramCall call(program, arguments);
    Platform::UniqueFd outEnd;
    Platform::UniqueFd inEnd;
    if (!OpenPipe(stdout_, outEnd) || !OpenPipe(inEnd, stdin_)) {
      return;
    }
    pid_ = call.Start(inEnd.get(), outEnd.get(), -1);
    outEnd.reset();
    inEnd.reset();
    path_ = ReadLine(std::chrono::seconds(10));
  }

  ~SimProcess() { Stop(); }
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  // The device path of the simulated unit's line; empty if it did not start.
  const std::string& DevicePath() const { return path_; }

  // Ends the unit: the line goes dead for whoever has it open.
  void Stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
      pid_ = -1;
    }
    stdout_.reset();
    stdin_.reset();
  }

  // The next line the simulator prints (without its newline), or empty after the time-out.
  std::string ReadLine(std::chrono::milliseconds timeout) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{stdout_.get(), POLLIN, 0};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
        break;
      }
      char c = 0;
      if (::read(stdout_.get(), &c, 1) != 1) {
        break;
      }
      if (c == '\n') {
        return line;
      }
      line += c;
    }
    return line;
  }

 private:
  pid_t pid_ = -1;
  Platform::UniqueFd stdout_;
  Platform::UniqueFd stdin_;
  std::string path_;
};

}  // namespace Halvo::Testing
