// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/SettingsCheck.h"

#include <string>

#include "platform/SettingsFile.h"

namespace Halvo::Cli {
namespace {

constexpr int kNoForcedPort = -1;

bool UsesSettings(Command command) {
  return command != Command::kHelp && command != Command::kVersion && command != Command::kExport &&
         command != Command::kStats;
}

// The search of the device library tries only a forced port; 0 or a negative number other than
// "none" names no port, so every search would fail without a word of why.
Outcome CheckForcedPort(const Platform::SettingsFile& settings) {
  const int forced = settings.ReadInteger("Port Settings", "ForcePortNr", kNoForcedPort);
  if (forced == kNoForcedPort || forced > 0) {
    return Outcome::Ok();
  }
  return Outcome::Fail(ExitStatus::kFailed,
                       "ForcePortNr=" + std::to_string(forced) + " in section [Port Settings] of " +
                           settings.Path().string() +
                           " names no port: give the COM number to search on, or -1 to search "
                           "every port");
}

}  // namespace

Outcome CheckSettings(const Invocation& invocation, const Installation& installation) {
  if (!UsesSettings(invocation.command)) {
    return Outcome::Ok();
  }
  const Platform::SettingsFile settings(installation.settingsFile);
  if (const std::string problem = settings.Problem(); !problem.empty()) {
    return Outcome::Fail(ExitStatus::kFailed, problem);
  }
  // A port named on the command line is searched alone, whatever the settings force.
  const bool searches = invocation.command != Command::kPorts && invocation.port.empty();
  return searches ? CheckForcedPort(settings) : Outcome::Ok();
}

}  // namespace Halvo::Cli
