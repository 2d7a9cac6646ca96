// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Installation.h"

#include "platform/ProgramPaths.h"

namespace Halvo::Cli {

// Builds ProgramPaths for a program named "trailmill" in the running executable's own folder, so
// all four paths are that program's and not this command line's.
Installation Installation::OfRunningProgram() {
  const std::filesystem::path folder =
      Platform::ProgramPaths::ForRunningProgram().Executable().parent_path();
  const Platform::ProgramPaths program(folder / "trailmill");
  return {program.DeviceLibrary(), program.ProgramFolderPath(), program.SettingsFile(),
          program.ErrorLogFile()};
}

}  // namespace Halvo::Cli
