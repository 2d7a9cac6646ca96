#pragma once

#include <filesystem>
#include <string>
#include <vector>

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

 private:
  std::vector<std::string> words_;
  std::vector<char*> argv_;
};

}  // namespace Halvo::Testing
