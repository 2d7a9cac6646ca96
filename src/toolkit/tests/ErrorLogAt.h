// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <fcntl.h>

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

}  // namespace Halvo::Testing
