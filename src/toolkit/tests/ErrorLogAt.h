// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <fcntl.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "toolkit/Diagnostics.h"

namespace Halvo::Testing {

// Points the error log at a file of the test's own: the toolkit alone has no opener (the
// platform layer brings it), so a plain one stands in for it.
inline void ErrorLogAt(const std::string& path) {
  Diagnostics::SetErrorLogOpener(+[](const std::string& file) {
    return ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  });
  Diagnostics::SetErrorLogPath(path);
}

// The error log in a file of the test's own, empty at first, for as long as this lives; no
// error log afterwards.
class TestErrorLog {
 public:
  explicit TestErrorLog(std::string path) : path_(std::move(path)) {
    std::remove(path_.c_str());
    ErrorLogAt(path_);
  }
  ~TestErrorLog() { Diagnostics::SetErrorLogPath(""); }
  TestErrorLog(const TestErrorLog&) = delete;
  TestErrorLog& operator=(const TestErrorLog&) = delete;

  const std::string& Path() const { return path_; }
  // What was logged so far; empty when nothing made the file.
  std::string Text() const {
    std::ifstream in(path_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::string path_;
};

}  // namespace Halvo::Testing
