// SPDX-License-Identifier: GPL-3.0-or-later
#include "testing/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "testing/ProgramCall.h"

namespace Halvo::Testing {
namespace {

// A normal exit gives its own status and a signal gives 128 plus its number, so SIGKILL (9) gives
// 137; any other status leaves the code unknown.
std::optional<int> ExitCode(int status) {
  if (WIFEXITED(status)) {
    return WEXITSTATUS(status);
  }
  if (WIFSIGNALED(status)) {
    return 128 + WTERMSIG(status);
  }
  return std::nullopt;
}

}  // namespace

ChildProcess::ChildProcess(const std::filesystem::path& program,
                           const std::vector<std::string>& arguments,
                           const std::filesystem::path& output) {
  const ProgramCall call(program, arguments);
  // The file is close-on-exec, so the child gets it only through Start's dup2 onto its standard
  // output and error. If it cannot be opened, pid_ stays -1 and Started() is false.
  const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    return;
  }
  pid_ = call.Start(-1, out, out);
  ::close(out);
}

ChildProcess::~ChildProcess() {
  Kill();
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (pid_ > 0 && !status_) {
    int status = 0;
    // WNOHANG checks without blocking, so the loop looks again every 5 ms until the deadline; a
    // failing waitpid ends the wait with the code still unknown.
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      status_ = ExitCode(status);
      break;
    }
    if (done < 0 || std::chrono::steady_clock::now() >= deadline) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return status_;
}

void ChildProcess::Kill() {
  // A set status_ means the child was already reaped, so a second Kill does nothing, and neither
  // does the destructor after a finished Wait.
  if (pid_ > 0 && !status_) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    if (::waitpid(pid_, &status, 0) == pid_) {
      status_ = ExitCode(status);
    }
  }
}

}  // namespace Halvo::Testing
