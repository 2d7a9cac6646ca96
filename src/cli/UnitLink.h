// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "cli/Installation.h"
#include "cli/Outcome.h"
#include "core/managers/DeviceLibrary.h"
#include "platform/serial/PortNames.h"

namespace Halvo::Cli {

// This program's own hold on the device library beside it, for what the device manager does
// not do: checking the library before any work starts, opening the one port the user named,
// and the route functions. Keep it while the device manager works: the library stays loaded
// with the port it opened.
class UnitLink {
 public:
  explicit UnitLink(const Installation& installation);

  // The library must load and have every function. A port the user named is checked and
  // searched alone, and stays open for the calls that follow (the library's search keeps a
  // port where the unit answers). Without one, searchNow runs one search on all ports as the
  // library does it; otherwise the search is left to the device manager.
  Outcome Open(const std::string& port, bool searchNow);

  Outdoor::DeviceLibrary& Library() { return library_; }

 private:
  Outcome OpenNamedPort(const std::string& port);

  Outdoor::DeviceLibrary library_;
  Communication::PortNames names_;
};

}  // namespace Halvo::Cli
