// SPDX-License-Identifier: LGPL-3.0-or-later
#include "platform/serial/SerialNode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/serial/PortNames.h"

namespace Halvo::Communication {
namespace fs = std::filesystem;

namespace {

// Unix98 pseudo-terminal slaves (/dev/pts/N) have no entry in sysfs.
constexpr unsigned kFirstPtyMajor = 136;
constexpr unsigned kLastPtyMajor = 143;

// Serial drivers' majors, for a system without sysfs: 8250 UARTs (minors from 64 up; the ones
// below are virtual consoles), ttyACM, ttyUSB, ttyAMA.
bool SerialMajorWithoutSysfs(unsigned majorNumber, unsigned minorNumber) {
  constexpr std::array<unsigned, 3> kSerialMajors{166, 188, 204};
  if (majorNumber == 4) {
    return minorNumber >= 64;
  }
  for (unsigned serial : kSerialMajors) {
    if (majorNumber == serial) {
      return true;
    }
  }
  return false;
}

// The device's place in sysfs, e.g. "../../devices/pci0000:00/.../ttyUSB0/tty/ttyUSB0";
// empty when sysfs does not know it.
std::string SysfsPlace(unsigned majorNumber, unsigned minorNumber) {
  std::error_code ec;
  const fs::path entry =
      "/sys/dev/char/" + std::to_string(majorNumber) + ":" + std::to_string(minorNumber);
  const fs::path target = fs::read_symlink(entry, ec);
  return ec ? std::string() : target.string();
}

bool SysfsKnowsDevices() {
  std::error_code ec;
  return fs::is_directory("/sys/dev/char", ec);
}

}  // namespace

bool IsSerialNode(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISCHR(status.st_mode)) {
    return false;
  }
  const unsigned majorNumber = major(status.st_rdev);
  const unsigned minorNumber = minor(status.st_rdev);
  if (majorNumber >= kFirstPtyMajor && majorNumber <= kLastPtyMajor) {
    return true;
  }
  if (!SysfsKnowsDevices()) {
    return SerialMajorWithoutSysfs(majorNumber, minorNumber);
  }
  const std::string place = SysfsPlace(majorNumber, minorNumber);
  // Consoles, /dev/tty, ptmx and rfcomm links hang under devices/virtual/tty.
  return place.find("/tty/") != std::string::npos && place.find("/virtual/") == std::string::npos &&
         !PortNames::IsBluetoothNode(place);
}

bool IsUsableNode(const std::string& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) == 0;
}

}  // namespace Halvo::Communication
