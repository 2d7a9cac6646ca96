// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/UniqueFd.h"

namespace Halvo::Testing {

// A program and its arguments as execv wants them, prepared before a fork: the child may
// only exec afterwards.
class ProgramCall {
 public:
  ProgramCall(const std::filesystem::path& program, const std::vector<std::string>& arguments)
      : words_{program.string()} {
    words_.insert(words_.end(), arguments.begin(), arguments.end());
    for (std::string& word : words_) {
      argv_.push_back(word.data());
    }
    argv_.push_back(nullptr);
  }
  ProgramCall(const ProgramCall&) = delete;
  ProgramCall& operator=(const ProgramCall&) = delete;

  const char* Program() const { return argv_.front(); }
  char* const* Argv() const { return argv_.data(); }

  // Runs the program in a child process with the descriptors given as its standard input,
  // output and error (-1 leaves one as this process has it), in `folder` when one is given.
  // The child's id, or -1.
  pid_t Start(int in, int out, int err, const char* folder = nullptr) const {
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int wanted[] = {in, out, err};
      for (int target = 0; target < 3; ++target) {
        if (wanted[target] >= 0) {
          ::dup2(wanted[target], target);
        }
      }
      if (folder == nullptr || ::chdir(folder) == 0) {
        ::execv(Program(), Argv());
      }
      ::_exit(127);
    }
    return pid;
  }

 private:
  std::vector<std::string> words_;
  std::vector<char*> argv_;
};

// A new pipe, both ends closed on exec (a child gets only what ProgramCall::Start hands it).
inline bool OpenPipe(Platform::UniqueFd& read, Platform::UniqueFd& write) {
  int ends[2] = {-1, -1};
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    return false;
  }
  read.reset(ends[0]);
  write.reset(ends[1]);
  return true;
}

}  // namespace Halvo::Testing
