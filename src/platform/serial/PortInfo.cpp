// SPDX-License-Identifier: LGPL-3.0-or-later
#include "platform/serial/PortInfo.h"

#include <fcntl.h>
#include <libserialport.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <set>
#include <system_error>

#include "platform/UniqueFd.h"
#include "platform/serial/PosixCommPort.h"
#include "toolkit/Diagnostics.h"

namespace Halvo::Communication {
namespace fs = std::filesystem;

namespace {

// Frees the library's port list on every return path.
struct PortListDeleter {
  void operator()(sp_port** list) const { sp_free_port_list(list); }
};

// The description falls back to the path when missing or empty; the USB location is set only when
// the transport is USB and the bus and address query succeeds, e.g. "USB bus 1 address 5".
SystemPort Describe(const sp_port* port) {
  SystemPort result;
  result.m_path = sp_get_port_name(port);
  const char* description = sp_get_port_description(port);
  result.m_description = description && *description ? description : result.m_path;
  int bus = 0;
  int address = 0;
  if (sp_get_port_transport(port) == SP_TRANSPORT_USB &&
      sp_get_port_usb_bus_address(port, &bus, &address) == SP_OK) {
    result.m_usbLocation = "USB bus " + std::to_string(bus) + " address " + std::to_string(address);
  }
  result.m_bluetooth = sp_get_port_transport(port) == SP_TRANSPORT_BLUETOOTH;
  return result;
}

// E.g. description "Adapter" and location "USB bus 1 address 5" give "Adapter USB bus 1 address
// 5"; " (Bluetooth)" is added only when the name does not already carry the word in any case.
std::string NameOf(const std::string& description, const std::string& location, bool bluetooth) {
  std::string name = description;
  if (!location.empty()) {
    name += " " + location;
  }
  if (bluetooth && !IsBluetoothName(name)) {
    name += " (Bluetooth)";
  }
  return name;
}

// The open does not make the port a controlling terminal and does not block; the descriptor closes
// when the temporary goes out of scope.
bool Openable(const std::string& path) {
  return Platform::UniqueFd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC))
      .valid();
}

bool Exists(const std::string& path) {
  std::error_code ec;
  // The error_code overload returns false on errors instead of throwing.
  return fs::exists(path, ec);
}

}  // namespace

std::vector<SystemPort> ListSystemPorts() {
  sp_port** raw = nullptr;
  const sp_return result = sp_list_ports(&raw);
  // Owned before the result is checked, so a list is freed on failure too.
  std::unique_ptr<sp_port*, PortListDeleter> list(raw);
  std::vector<SystemPort> ports;
  if (result != SP_OK || raw == nullptr) {
    char* message = sp_last_error_message();
    DebugTrace() << "sp_list_ports failed, err = " << static_cast<int>(result) << " "
                 << (message ? message : "") << "\n";
    sp_free_error_message(message);
    return ports;
  }
  // The list ends with a null entry.
  for (sp_port** port = raw; *port != nullptr; ++port) {
    ports.push_back(Describe(*port));
  }
  return ports;
}

int EnumeratePorts(std::vector<PortInfo>& ports, bool openableOnly, const PortNames& names,
                   const std::vector<SystemPort>& systemPorts) {
  ports.clear();
  std::set<int> numbers;
  auto add = [&](int number, const std::string& path, std::string name) {
    // Numbers below 1 are skipped, and the first path to claim a number keeps it, so a system port
    // goes before a named entry with the same number; openability is checked last, only for
    // candidates.
    if (number > 0 && numbers.insert(number).second && (!openableOnly || Openable(path))) {
      ports.push_back(PortInfo{number, std::move(name), path});
    }
  };
  for (const SystemPort& port : systemPorts) {
    add(names.NumberOf(port.m_path), port.m_path,
        NameOf(port.m_description, port.m_usbLocation,
               port.m_bluetooth || PortNames::IsBluetoothNode(port.m_path)));
  }
  // Named paths the library did not list but that exist are added with their path as the name.
  for (const PortNames::Entry& entry : names.Entries()) {
    if (Exists(entry.path)) {
      add(entry.number, entry.path, NameOf(entry.path, "", PortNames::IsBluetoothNode(entry.path)));
    }
  }
  // Numbers are unique, so the order is fully set by them.
  std::sort(ports.begin(), ports.end(),
            [](const PortInfo& a, const PortInfo& b) { return a.m_portNumber < b.m_portNumber; });
  return static_cast<int>(ports.size());
}

int EnumeratePorts(std::vector<PortInfo>& ports, bool openableOnly, const PortNames& names) {
  return EnumeratePorts(ports, openableOnly, names, ListSystemPorts());
}

// A case-insensitive search for "BLUETOOTH" anywhere in the name.
bool IsBluetoothName(const std::string& name) {
  std::string upper = name;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return upper.find("BLUETOOTH") != std::string::npos;
}

void PortListEntries(std::vector<std::string>& list, const std::vector<PortInfo>& ports,
                     bool numbersOnly, bool withBluetooth, bool plain,
                     const PortProbe& isAvailable) {
  list.clear();
  for (const PortInfo& port : ports) {
    const bool bluetooth = IsBluetoothName(port.m_name);
    if (bluetooth && !withBluetooth) {
      continue;
    }
    // E.g. Bluetooth port 3 that is busy gives "COM3 (bluetooth) (busy)", "3 (bluetooth) (busy)"
    // with numbersOnly, and plain "COM3".
    std::string entry = (numbersOnly ? "" : "COM") + std::to_string(port.m_portNumber);
    if (!plain && bluetooth) {
      entry += " (bluetooth)";
    }
    // The probe runs only for tagged lists and only when one is given.
    if (!plain && isAvailable && !isAvailable(port.m_portNumber)) {
      entry += " (busy)";
    }
    list.push_back(std::move(entry));
  }
}

void GetAvailablePorts(std::vector<std::string>& list, bool numbersOnly, bool withBluetooth,
                       bool plain, const PortNames& names, const PortProbe& isAvailable) {
  std::vector<PortInfo> ports;
  // Ports are listed without the openability filter, so busy ones still appear, tagged.
  EnumeratePorts(ports, false, names);
  if (isAvailable) {
    PortListEntries(list, ports, numbersOnly, withBluetooth, plain, isAvailable);
    return;
  }
  PosixCommPort prober(names);
  PortListEntries(list, ports, numbersOnly, withBluetooth, plain, [&prober](int number) {
    // Without a probe, each number is probed by its device name \\.\COMn through a port mapped
    // with the same names.
    return prober.probe(("\\\\.\\COM" + std::to_string(number)).c_str());
  });
}

}  // namespace Halvo::Communication
