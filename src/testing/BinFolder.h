// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>

#include "platform/ProgramPaths.h"

namespace Halvo::Testing {

// The running test program's folder: the build puts the programs under test, libr7.so and
// r7sim beside it, and the tests keep their settings file and scratch folders there.
inline std::filesystem::path BinFolder() {
  return Platform::ProgramPaths::ForRunningProgram().Executable().parent_path();
}

}  // namespace Halvo::Testing
