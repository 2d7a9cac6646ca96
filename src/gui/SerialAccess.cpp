#include "gui/SerialAccess.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/serial/PortInfo.h"

namespace Halvo::Outdoor {
namespace {

std::string GroupName(gid_t gid) {
  std::vector<char> buffer(16384);
  group entry{};
  group* found = nullptr;
  if (getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    return found->gr_name;
  }
  return std::to_string(gid);
}

}  // namespace

std::vector<std::string> PresentSerialPorts(const Communication::PortNames& names) {
  std::vector<Communication::PortInfo> ports;
  Communication::EnumeratePorts(ports, false, names);
  std::vector<std::string> paths;
  for (const Communication::PortInfo& port : ports) {
    if (!Communication::IsBluetoothName(port.m_name) &&
        !Communication::PortNames::IsBluetoothNode(port.m_path)) {
      paths.push_back(port.m_path);
    }
  }
  return paths;
}

std::optional<DeniedPort> FirstDeniedPort(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    struct stat node {};
    if (::stat(path.c_str(), &node) != 0) {
      continue;
    }
    if (::access(path.c_str(), R_OK | W_OK) != 0 && (errno == EACCES || errno == EPERM)) {
      return DeniedPort{path, GroupName(node.st_gid)};
    }
  }
  return std::nullopt;
}

std::string PermissionHint(const DeniedPort& port) {
  return "You may not open " + port.path + ". Join the group \"" + port.group +
         "\" (sudo usermod -aG " + port.group + " $USER), then log in again.";
}

std::string CurrentPermissionHint() {
  const auto denied =
      FirstDeniedPort(PresentSerialPorts(Communication::PortNames::ForRunningProgram()));
  return denied ? PermissionHint(*denied) : std::string();
}

}  // namespace Halvo::Outdoor
