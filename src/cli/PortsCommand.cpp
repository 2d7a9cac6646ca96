// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/PortsCommand.h"

#include <string>
#include <vector>

#include "cli/PortAccess.h"
#include "platform/serial/PortInfo.h"

namespace Halvo::Cli {

Outcome ListPorts(const Communication::PortNames& names, std::FILE* out) {
  std::vector<Communication::PortInfo> ports;
  Communication::EnumeratePorts(ports, false, names);
  if (ports.empty()) {
    std::fprintf(out, "No serial ports found.\n");
    return Outcome::Ok();
  }
  std::vector<std::string> hints;
  std::fprintf(out, "%-8s %-9s %-10s %-22s %s\n", "PORT", "STATE", "KIND", "DEVICE", "NAME");
  for (const Communication::PortInfo& port : ports) {
    // Each listed port is opened once to find its state, so a port held by another program shows
    // as busy in the table.
    const PortCheck check = CheckPort(port.m_portNumber, names);
    // A port counts as bluetooth if either its name or its node path says so.
    const bool bluetooth = Communication::IsBluetoothName(port.m_name) ||
                           Communication::PortNames::IsBluetoothNode(port.m_path);
    const std::string name = "COM" + std::to_string(port.m_portNumber);
    std::fprintf(out, "%-8s %-9s %-10s %-22s %s\n", name.c_str(), StateWord(check.state),
                 bluetooth ? "bluetooth" : "serial", port.m_path.c_str(), port.m_name.c_str());
    // Permission hints are collected and printed after the table, so no note breaks up the
    // columns. Other states only get their word in the STATE column.
    if (check.state == PortState::kDenied) {
      hints.push_back(PortProblem(check, port.m_portNumber, port.m_path));
    }
  }
  for (const std::string& hint : hints) {
    std::fprintf(out, "Note: %s.\n", hint.c_str());
  }
  return Outcome::Ok();
}

}  // namespace Halvo::Cli
