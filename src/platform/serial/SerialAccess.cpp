// SPDX-License-Identifier: LGPL-3.0-or-later
#include "platform/serial/SerialAccess.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/serial/PortInfo.h"

namespace Halvo::Communication {
namespace {

std::string GroupName(gid_t gid) {
  // The buffer holds the group's name and member list; when getgrgid_r fails (ERANGE for a larger
  // entry included) or no group has that number, the number is returned as text.
  std::vector<char> buffer(16384);
  group entry{};
  group* found = nullptr;
  if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    return found->gr_name;
  }
  return std::to_string(gid);
}

}  // namespace

std::vector<std::string> PresentSerialPorts(const PortNames& names) {
  std::vector<PortInfo> ports;
  EnumeratePorts(ports, false, names);
  std::vector<std::string> paths;
  for (const PortInfo& port : ports) {
    // A port is left out when either its name or its node marks it as Bluetooth.
    if (!IsBluetoothName(port.m_name) && !PortNames::IsBluetoothNode(port.m_path)) {
      paths.push_back(port.m_path);
    }
  }
  return paths;
}

std::optional<DeniedPort> FirstDeniedPort(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    struct stat node {};
    // Nodes that do not exist are skipped, so only present but forbidden nodes are reported.
    if (::stat(path.c_str(), &node) != 0) {
      continue;
    }
    // Only a refusal for permission counts; any other failure of access() skips the path.
    if (::access(path.c_str(), R_OK | W_OK) != 0 && (errno == EACCES || errno == EPERM)) {
      return DeniedPort{path, GroupName(node.st_gid)};
    }
  }
  return std::nullopt;
}

std::string OwningGroup(const std::string& path) {
  struct stat node {};
  return ::stat(path.c_str(), &node) == 0 ? GroupName(node.st_gid) : "dialout";
}

std::string PermissionHint(const std::string& port, const std::string& group) {
  return "you may not open " + port + ": join the group \"" + group + "\" (sudo usermod -aG " +
         group + " $USER) and log in again";
}

}  // namespace Halvo::Communication
