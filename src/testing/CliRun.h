// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/PseudoTerminal.h"
#include "testing/ProgramCall.h"

namespace Halvo::Testing {

// One run of a program as a child process in a folder of its own: its standard output on a
// pipe (or on a pseudo-terminal, as a user's terminal), its standard error on another, its
// standard input empty. Killed when this object goes while it still runs.
class CliRun {
 public:
  struct Result {
    int status = -1;  // the exit status; -1 when it did not end by itself
    std::string out;
    std::string err;
  };

  CliRun(const std::filesystem::path& program, const std::vector<std::string>& arguments,
         const std::filesystem::path& folder, bool terminal = false) {
    const ProgramCall call(program, arguments);
    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    if (!(terminal ? OpenTerminal(outPipe) : ::pipe2(outPipe, O_CLOEXEC) == 0) ||
        ::pipe2(errPipe, O_CLOEXEC) != 0) {
      return;
    }
    const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    pid_ = call.Start(nothing, outPipe[1], errPipe[1], folder.c_str());
    ::close(nothing);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    out_ = outPipe[0];
    err_ = errPipe[0];
  }

  ~CliRun() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    for (int fd : {out_, err_}) {
      if (fd >= 0) {
        ::close(fd);
      }
    }
  }
  CliRun(const CliRun&) = delete;
  CliRun& operator=(const CliRun&) = delete;

  // Reads what the program writes until its output holds the text; false after the time-out.
  bool WaitForOutput(const std::string& text, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (result_.out.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() >= deadline || !Pump(deadline)) {
        return result_.out.find(text) != std::string::npos;
      }
    }
    return true;
  }

  void Signal(int signal) {
    if (pid_ > 0) {
      ::kill(pid_, signal);
    }
  }

  // Everything the program wrote and how it ended; killed after the time-out.
  Result Finish(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (Pump(deadline)) {
    }
    if (pid_ > 0) {
      int status = 0;
      if (std::chrono::steady_clock::now() >= deadline) {
        ::kill(pid_, SIGKILL);
      }
      ::waitpid(pid_, &status, 0);
      result_.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      pid_ = -1;
    }
    return result_;
  }

 private:
  static bool OpenTerminal(int ends[2]) {
    std::string path;
    ends[0] = Platform::OpenPseudoTerminal(path).release();
    if (ends[0] < 0) {
      return false;
    }
    ends[1] = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    return ends[1] >= 0;
  }

  // Reads what is there; false once both streams ended or the deadline passed.
  bool Pump(std::chrono::steady_clock::time_point deadline) {
    pollfd streams[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if ((out_ < 0 && err_ < 0) || left.count() <= 0 ||
        ::poll(streams, 2, static_cast<int>(left.count())) <= 0) {
      return false;
    }
    ReadFrom(streams[0], out_, result_.out);
    ReadFrom(streams[1], err_, result_.err);
    return true;
  }

  // A pseudo-terminal reports the end of its other side as EIO rather than as end of file.
  static void ReadFrom(const pollfd& stream, int& fd, std::string& text) {
    if (fd < 0 || stream.revents == 0) {
      return;
    }
    char buffer[4096];
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count > 0) {
      text.append(buffer, static_cast<std::size_t>(count));
    } else if (count == 0 || errno != EINTR) {
      ::close(fd);
      fd = -1;
    }
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  Result result_;
};

}  // namespace Halvo::Testing
