// SPDX-License-Identifier: GPL-3.0-or-later
#include "testing/SerialSettings.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

#include "platform/SettingsFile.h"
#include "platform/serial/PosixCommPort.h"

namespace Halvo::Testing {

TempSettings::TempSettings() {
  // mkdtemp fills in the XXXXXX in place and creates the folder; a failure throws, so every object
  // has its folder.
  char folder[] = "/tmp/serial-test-XXXXXX";
  if (::mkdtemp(folder) == nullptr) {
    throw std::runtime_error("no temporary folder");
  }
  m_folder = folder;
  m_path = m_folder + "/trailmill.ini";
}

TempSettings::~TempSettings() {
  std::error_code ec;
  // Removes the folder with everything in it, the settings file included; errors go to ec, so the
  // destructor never throws.
  std::filesystem::remove_all(m_folder, ec);
}

void TempSettings::setPortName(int number, const std::string& devicePath) {
  Platform::SettingsFile(m_path).WriteString("Port Names", "COM" + std::to_string(number),
                                             devicePath);
}

RegisteredMapping::RegisteredMapping(TempSettings& settings, int number,
                                     const std::string& devicePath) {
  settings.setPortName(number, devicePath);
  // Registers only after the name is written, so the port names read from this file already
  // include it.
  Communication::RegisterPosixCommPorts(Communication::PortNames(settings.path()));
}

}  // namespace Halvo::Testing
