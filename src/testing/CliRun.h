// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/PseudoTerminal.h"
#include "platform/UniqueFd.h"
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
    Platform::UniqueFd outEnd;
    Platform::UniqueFd errEnd;
    if (!(terminal ? OpenTerminal(out_, outEnd) : OpenPipe(out_, outEnd)) ||
        !OpenPipe(err_, errEnd)) {
      return;
    }
    const Platform::UniqueFd nothing(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    pid_ = call.Start(nothing.get(), outEnd.get(), errEnd.get(), folder.c_str());
  }

  ~CliRun() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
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
  // A pseudo-terminal: this side reads the master, the program writes to the other end.
  static bool OpenTerminal(Platform::UniqueFd& read, Platform::UniqueFd& write) {
    std::string error;
    auto terminal = Platform::PseudoTerminal::Open(Platform::PseudoTerminal::Line::AsMade, error);
    if (!terminal) {
      return false;
    }
    write.reset(::open(terminal->DevicePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    read = terminal->TakeFd();
    return write.valid();
  }

  // Reads what is there; false once both streams ended or the deadline passed.
  bool Pump(std::chrono::steady_clock::time_point deadline) {
    pollfd streams[2] = {{out_.get(), POLLIN, 0}, {err_.get(), POLLIN, 0}};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if ((!out_.valid() && !err_.valid()) || left.count() <= 0 ||
        ::poll(streams, 2, static_cast<int>(left.count())) <= 0) {
      return false;
    }
    ReadFrom(streams[0], out_, result_.out);
    ReadFrom(streams[1], err_, result_.err);
    return true;
  }

  // A pseudo-terminal reports the end of its other side as EIO rather than as end of file.
  static void ReadFrom(const pollfd& stream, Platform::UniqueFd& fd, std::string& text) {
    if (!fd.valid() || stream.revents == 0) {
      return;
    }
    char buffer[4096];
    const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
    if (count > 0) {
      text.append(buffer, static_cast<std::size_t>(count));
    } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
      fd.reset();
    }
  }

  pid_t pid_ = -1;
  Platform::UniqueFd out_;
  Platform::UniqueFd err_;
  Result result_;
};

}  // namespace Halvo::Testing
