// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/earth/Launch.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "toolkit/Diagnostics.h"

namespace Halvo::Platform {
namespace fs = std::filesystem;

namespace {

// Marks every descriptor above standard error close-on-exec, so that the started program
// holds none of ours (the serial port above all). Runs in the child after fork: only
// async-signal-safe calls.
void CloseOnExecAll() {
  if (::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) == 0) {
    return;
  }
  const long limit = ::sysconf(_SC_OPEN_MAX);
  const int last = limit > 0 && limit < 65536 ? static_cast<int>(limit) : 65536;
  for (int fd = 3; fd < last; ++fd) {
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
}

// The grandchild: becomes the program or reports why it could not through the pipe.
[[noreturn]] void ExecOrReport(const char* program, char* const* argv, int report) {
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::signal(SIGPIPE, SIG_DFL);
  ::setsid();
  CloseOnExecAll();
  ::execv(program, argv);
  const int error = errno;
  [[maybe_unused]] const ssize_t n = ::write(report, &error, sizeof error);
  ::_exit(127);
}

// Reads the exec error from the pipe: nothing before end of file means exec succeeded.
int ReadReport(int report) {
  int error = 0;
  for (;;) {
    const ssize_t n = ::read(report, &error, sizeof error);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    return n == static_cast<ssize_t>(sizeof error) ? error : 0;
  }
}

int WaitFor(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno == ECHILD) {
      return 0;  // the host ignores SIGCHLD, so the middle child was reaped already
    }
    if (errno != EINTR) {
      return errno;
    }
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : EAGAIN;
}

}  // namespace

int SpawnDetached(const fs::path& program, const std::vector<std::string>& arguments) {
  // Everything the children use is prepared here: after fork they may not allocate.
  const std::string path = program.string();
  std::vector<std::string> words{path};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);

  std::array<int, 2> report{};
  if (::pipe2(report.data(), O_CLOEXEC) != 0) {
    return errno;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    // The middle child exits at once, so the program is nobody's child here to reap.
    const pid_t grandchild = ::fork();
    if (grandchild == 0) {
      ExecOrReport(path.c_str(), argv.data(), report[1]);
    }
    ::_exit(grandchild < 0 ? 1 : 0);
  }
  const int forkError = child < 0 ? errno : 0;
  ::close(report[1]);
  int result = forkError != 0 ? forkError : WaitFor(child);
  if (result == 0) {
    result = ReadReport(report[0]);
  }
  ::close(report[0]);
  return result;
}

fs::path FindInPath(const std::string& name) {
  if (name.find('/') != std::string::npos) {
    return name;
  }
  const char* variable = std::getenv("PATH");
  const std::string path = variable ? variable : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find(':', start), path.size());
    const fs::path folder = end > start ? fs::path(path.substr(start, end - start)) : ".";
    const fs::path candidate = folder / name;
    if (::access(candidate.c_str(), X_OK) == 0 && !fs::is_directory(candidate)) {
      return candidate;
    }
    start = end + 1;
  }
  return {};
}

bool XdgOpenHandler::Open(const std::string& pathOrAddress) {
  const fs::path opener = FindInPath("xdg-open");
  const int error = opener.empty() ? ENOENT : SpawnDetached(opener, {pathOrAddress});
  if (error != 0) {
    DebugTrace() << "xdg-open " << pathOrAddress << " failed: " << std::string(std::strerror(error))
                 << "\n";
  }
  return error == 0;
}

}  // namespace Halvo::Platform
