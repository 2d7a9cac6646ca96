// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/UnitLink.h"

#include "cli/PortAccess.h"

namespace Halvo::Cli {

UnitLink::UnitLink(const Installation& installation)
    : library_(installation.deviceLibrary), names_(installation.settingsFile) {}

// The library is checked first, so a missing library or function fails before any port is touched.
// A named port takes precedence over searchNow. A search result of zero or less means no unit
// answered.
Outcome UnitLink::Open(const std::string& port, bool searchNow) {
  if (!library_.ProvidesAll()) {
    return Outcome::Fail(ExitStatus::kFailed, library_.Problem());
  }
  if (!port.empty()) {
    return OpenNamedPort(port);
  }
  if (searchNow && library_.SearchOnPorts() <= 0) {
    return Outcome::Fail(ExitStatus::kNoUnit, "no unit found on any serial port");
  }
  return Outcome::Ok();
}

// ChoosePort turns the user's port name into a COM number using the names from the settings file.
// A non-zero result from SearchOnPort means nothing answered there, and the message names both the
// number and the path.
Outcome UnitLink::OpenNamedPort(const std::string& port) {
  ChosenPort chosen;
  if (Outcome outcome = ChoosePort(port, names_, chosen); !outcome.Succeeded()) {
    return outcome;
  }
  if (library_.SearchOnPort(chosen.number) != 0) {
    return Outcome::Fail(
        ExitStatus::kNoUnit,
        "no unit answers on COM" + std::to_string(chosen.number) + " (" + chosen.path + ")");
  }
  return Outcome::Ok();
}

}  // namespace Halvo::Cli
