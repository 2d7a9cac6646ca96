#include "cli/UnitLink.h"

#include "cli/PortAccess.h"

namespace Halvo::Cli {

UnitLink::UnitLink(const std::filesystem::path& library) : library_(library) {}

Outcome UnitLink::Check() {
  if (!library_.ProvidesAll()) {
    return Outcome::Fail(ExitStatus::kFailed, library_.Problem());
  }
  return Outcome::Ok();
}

Outcome UnitLink::OpenNamedPort(const std::string& port, const Communication::PortNames& names) {
  if (port.empty()) {
    return Outcome::Ok();
  }
  ChosenPort chosen;
  if (Outcome outcome = ChoosePort(port, names, chosen); !outcome.Succeeded()) {
    return outcome;
  }
  if (library_.SearchOnPort(chosen.number) != 0) {
    return Outcome::Fail(
        ExitStatus::kNoUnit,
        "no unit answers on COM" + std::to_string(chosen.number) + " (" + chosen.path + ")");
  }
  return Outcome::Ok();
}

Outcome UnitLink::Connect(const std::string& port, const Communication::PortNames& names) {
  if (!port.empty()) {
    return OpenNamedPort(port, names);
  }
  if (library_.SearchOnPorts() <= 0) {
    return Outcome::Fail(ExitStatus::kNoUnit, "no unit found on any serial port");
  }
  return Outcome::Ok();
}

}  // namespace Halvo::Cli
