#include "cli/Installation.h"

#include "platform/ProgramPaths.h"

namespace Halvo::Cli {

Installation Installation::OfRunningProgram() {
  const std::filesystem::path folder =
      Platform::ProgramPaths::ForRunningProgram().Executable().parent_path();
  const Platform::ProgramPaths program(folder / "trailmill");
  return {folder / "libr7.so", program.ProgramFolder(), program.SettingsFile()};
}

}  // namespace Halvo::Cli
