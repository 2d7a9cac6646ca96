// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/serial/PortNames.h"

namespace Halvo::Communication {

// One present serial port under its COM number.
struct PortInfo {
  int m_portNumber = 0;
  // The device's description, then " " and its USB bus and address when known. A Bluetooth
  // port's name always contains "Bluetooth".
  std::string m_name;
  std::string m_path;  // the device node
};

// A serial port as the system reports it.
struct SystemPort {
  std::string m_path;
  std::string m_description;
  std::string m_usbLocation;  // "USB bus <b> address <a>", empty when not a USB device
  bool m_bluetooth = false;
};

// The serial ports that libserialport finds; empty (and a trace line) when it fails.
std::vector<SystemPort> ListSystemPorts();

// Fills ports with the present ports that have a COM number: the system's ports and the
// "Port Names" entries whose node exists, each once, sorted by number. With openableOnly a
// port is listed only when its node can be opened for reading and writing now. Returns the
// number of entries.
int EnumeratePorts(std::vector<PortInfo>& ports, bool openableOnly, const PortNames& names,
                   const std::vector<SystemPort>& systemPorts);
int EnumeratePorts(std::vector<PortInfo>& ports, bool openableOnly, const PortNames& names);

// Whether COM<number> could be opened now.
using PortProbe = std::function<bool(int number)>;

// The list the device search walks: clears list and adds one entry per present port in
// ascending order, "COM" + number (the number alone with numbersOnly). Bluetooth ports are
// left out unless withBluetooth. Unless plain, a Bluetooth port's entry ends in
// " (bluetooth)" and a port that isAvailable denies in " (busy)".
void GetAvailablePorts(std::vector<std::string>& list, bool numbersOnly, bool withBluetooth,
                       bool plain, const PortNames& names, const PortProbe& isAvailable);
// The same from an enumeration already made.
void PortListEntries(std::vector<std::string>& list, const std::vector<PortInfo>& ports,
                     bool numbersOnly, bool withBluetooth, bool plain,
                     const PortProbe& isAvailable);

// Whether a port name marks a Bluetooth port (the upper-case test of the search).
bool IsBluetoothName(const std::string& name);

}  // namespace Halvo::Communication
