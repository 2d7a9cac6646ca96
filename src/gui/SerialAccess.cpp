#include "gui/SerialAccess.h"

#include <grp.h>
#include <libserialport.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace Halvo::Outdoor {
namespace {

constexpr const char* kPortNamesSection = "Port Names";

std::vector<std::string> ListedPorts() {
  std::vector<std::string> paths;
  sp_port** ports = nullptr;
  if (sp_list_ports(&ports) != SP_OK) {
    return paths;
  }
  for (sp_port** port = ports; *port != nullptr; ++port) {
    if (const char* name = sp_get_port_name(*port)) {
      paths.emplace_back(name);
    }
  }
  sp_free_port_list(ports);
  return paths;
}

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

std::vector<std::string> PresentSerialPorts(const Platform::SettingsFile& settings) {
  std::vector<std::string> paths = ListedPorts();
  for (const std::string& key : settings.ReadKeys(kPortNamesSection)) {
    std::string path = settings.ReadString(kPortNamesSection, key, "");
    if (!path.empty() && std::find(paths.begin(), paths.end(), path) == paths.end()) {
      paths.push_back(std::move(path));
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
      FirstDeniedPort(PresentSerialPorts(Platform::SettingsFile::ForRunningProgram()));
  return denied ? PermissionHint(*denied) : std::string();
}

}  // namespace Halvo::Outdoor
