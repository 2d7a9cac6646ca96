#pragma once

#include <filesystem>
#include <string>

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
  explicit UnitLink(const std::filesystem::path& library);

  // The library loads and has every function; otherwise the failure says what is wrong.
  Outcome Check();
  // With a port named: that port is checked and searched alone, and stays open for the
  // calls that follow (the library's search keeps a port where the unit answers). Without
  // one, nothing happens here: the search goes as the program's does.
  Outcome OpenNamedPort(const std::string& port, const Communication::PortNames& names);
  // One search on all ports as the library does it, unless a named port is open already.
  Outcome Connect(const std::string& port, const Communication::PortNames& names);

  Outdoor::DeviceLibrary& Library() { return library_; }

 private:
  Outdoor::DeviceLibrary library_;
};

}  // namespace Halvo::Cli
