// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Program.h"

#include <algorithm>
#include <exception>

#include "cli/CommandLine.h"
#include "cli/ExportCommand.h"
#include "cli/HelpText.h"
#include "cli/Installation.h"
#include "cli/Outcome.h"
#include "cli/PortsCommand.h"
#include "cli/RoutesCommand.h"
#include "cli/SettingsCheck.h"
#include "cli/StatsCommand.h"
#include "cli/UnitCommands.h"
#include "platform/serial/PortNames.h"
#include "platform/version/VersionInfo.h"

namespace Halvo::Cli {
namespace {

// The device library's version text. If the file has no version, the text says where the library
// was looked for instead.
std::string LibraryVersion(const std::filesystem::path& library) {
  const Platform::VersionInfo info(library);
  return info.HasVersion() ? Platform::VersionText(info, false, true, true, true)
                           : "not found at " + library.string();
}

// Sends the parsed command to its handler; help and version only write text and return success.
// Any command without its own case falls through to RunRoutes.
Outcome Dispatch(const Invocation& invocation, const Installation& installation, std::FILE* out) {
  switch (invocation.command) {
    case Command::kHelp:
      std::fputs(
          HelpText({installation.settingsFile, installation.logLibrary, installation.errorLog})
              .c_str(),
          out);
      return Outcome::Ok();
    case Command::kVersion:
      std::fputs(VersionText(LibraryVersion(installation.deviceLibrary)).c_str(), out);
      return Outcome::Ok();
    case Command::kPorts:
      return ListPorts(Communication::PortNames(installation.settingsFile), out);
    case Command::kInfo:
      return ShowUnitInfo(invocation, installation, out);
    case Command::kDownload:
      return DownloadLogs(invocation, installation, out);
    case Command::kExport:
      return ExportLogs(invocation, installation, out);
    case Command::kStats:
      return ShowStatistics(invocation, installation, out);
    default:
      return RunRoutes(invocation, installation, out);
  }
}

// Line breaks in the message become spaces, so a failure always takes exactly one line on err,
// after the program's name.
void Report(std::FILE* err, std::string text) {
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  std::fprintf(err, "trailmill-cli: %s\n", text.c_str());
}

}  // namespace

int RunProgram(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
  const ParsedCommandLine parsed = ParseCommandLine(arguments);
  // A command line that does not parse fails with the usage status. This happens before any path
  // is looked up or any settings are checked.
  if (!parsed.invocation) {
    Report(err, parsed.error);
    return ExitStatus::kUsage;
  }
  Outcome outcome;
  try {
    const Installation installation = Installation::OfRunningProgram();
    // Settings are checked before the command runs. A failed check is reported in place of the
    // command and keeps its status.
    outcome = CheckSettings(*parsed.invocation, installation);
    if (outcome.Succeeded()) {
      outcome = Dispatch(*parsed.invocation, installation, out);
    }
  } catch (const std::exception& e) {
    outcome = Outcome::Fail(ExitStatus::kFailed, e.what());
  }
  // Output is flushed before the error is written. On a shared terminal, the error line then
  // follows what the command printed.
  std::fflush(out);
  if (!outcome.Succeeded()) {
    Report(err, outcome.error);
  }
  return outcome.status;
}

}  // namespace Halvo::Cli
