// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/earth/LinuxRegistry.h"

#include <system_error>
#include <utility>

namespace Halvo::Platform {
namespace fs = std::filesystem;

namespace {

// The MIME type whose default application answers the classes-root ".kml" key.
constexpr std::string_view kKmlMimeType = "application/vnd.google-earth.kml+xml";

// Registry key name of each edition and the settings file it writes on Linux.
struct Edition {
  std::string_view keyName;
  std::string_view fileName;
};
// EarthKey tries these in order and answers from the first whose key name matches, case aside.
constexpr Edition kEditions[] = {
    {"Google Earth Plus", "GoogleEarthPlus.conf"},
    {"Google Earth Pro", "GoogleEarthPro.conf"},
};

// Whether the parts, from `first` on, are exactly the names given.
bool Matches(const std::vector<std::string>& parts, std::size_t first,
             std::initializer_list<std::string_view> names) {
  // The first test keeps the subtraction from wrapping when `first` lies past the end. For
  // example, three parts checked from index 1 against three names fail, and four parts succeed
  // only if parts 1 to 3 match.
  if (parts.size() < first || parts.size() - first != names.size()) {
    return false;
  }
  std::size_t i = first;
  for (std::string_view name : names) {
    if (!SameRegistryName(parts[i++], name)) {
      return false;
    }
  }
  return true;
}

// The empty name makes this the default value, so ReadString("") finds it.
RegistryKey DefaultValueKey(std::string value) {
  return RegistryKey({{std::string(), std::move(value)}}, {});
}

}  // namespace

LinuxRegistry::LinuxRegistry(HostRoots roots)
    : roots_(std::move(roots)), files_(&KeyFile::Load), desktop_(roots_) {}

std::optional<RegistryKey> LinuxRegistry::OpenKey(RegistryRoot root, std::string_view path) const {
  // Empty parts are dropped, so a leading, trailing or doubled backslash changes nothing:
  // "\Software\Google" gives the two parts Software and Google.
  const Parts parts = SplitKeyPath(path);
  switch (root) {
    case RegistryRoot::CurrentUser:
      return CurrentUserKey(parts);
    case RegistryRoot::Users:
      return UsersKey(parts);
    case RegistryRoot::ClassesRoot:
      return ClassesKey(parts);
  }
  return std::nullopt;
}

std::optional<RegistryKey> LinuxRegistry::CurrentUserKey(const Parts& parts) const {
  if (Matches(parts, 0, {"Software", "Microsoft", "Windows", "ShellNoRoam", "MUICache"})) {
    return MuiCacheKey();
  }
  return EarthKey(roots_.configHome, parts);
}

std::optional<RegistryKey> LinuxRegistry::UsersKey(const Parts& parts) const {
  // The home folders are scanned anew on every call and not kept.
  const std::map<std::string, fs::path> profiles = Profiles();
  if (parts.empty()) {
    std::vector<std::string> names;
    for (const auto& entry : profiles) {
      names.push_back(entry.first);
    }
    // With no further parts, this is the root itself: no values and one subkey per profile, in map
    // order, which is the byte order of the names.
    return RegistryKey({}, std::move(names));
  }
  // Unlike the other names here, the profile name must match exactly, case included.
  const auto profile = profiles.find(parts.front());
  if (profile == profiles.end()) {
    return std::nullopt;
  }
  // For example, "\alice\Software\Google\Google Earth Pro" reads GoogleEarthPro.conf under alice's
  // home/.config/Google.
  return EarthKey(profile->second / ".config", Parts(parts.begin() + 1, parts.end()));
}

std::optional<RegistryKey> LinuxRegistry::ClassesKey(const Parts& parts) const {
  if (Matches(parts, 0, {".kml"})) {
    const std::optional<std::string> id = desktop_.DefaultApplication(kKmlMimeType);
    return id ? std::optional(DefaultValueKey(*id)) : std::nullopt;
  }
  // For example, "\google-earth-pro.desktop\shell\open\command" passes the id
  // google-earth-pro.desktop to Command.
  if (parts.size() == 4 && Matches(parts, 1, {"shell", "open", "command"})) {
    const std::optional<std::string> command = desktop_.Command(parts.front());
    return command ? std::optional(DefaultValueKey(*command)) : std::nullopt;
  }
  return std::nullopt;
}

std::optional<RegistryKey> LinuxRegistry::EarthKey(const fs::path& configHome,
                                                   const Parts& parts) const {
  for (const Edition& edition : kEditions) {
    if (!Matches(parts, 0, {"Software", "Google", edition.keyName})) {
      continue;
    }
    // The path is joined before it is mapped through OnDisk, so a home from Profiles, which is
    // stored unmapped, is mapped here once. A file that cannot be loaded means the key does not
    // exist.
    const auto file = files_.Get(roots_.OnDisk(configHome / "Google" / edition.fileName));
    if (!file) {
      return std::nullopt;
    }
    std::vector<RegistryKey::Value> values;
    // A file without a [General] section still gives an existing key, with no values.
    if (const auto* general = file->Find("General")) {
      for (const auto& [name, raw] : *general) {
        // Values are decoded the Qt way: "\"/home/a b/kml\"" becomes /home/a b/kml.
        values.emplace_back(name, QtSettingsString(raw));
      }
    }
    return RegistryKey(std::move(values), {});
  }
  return std::nullopt;
}

std::optional<RegistryKey> LinuxRegistry::MuiCacheKey() const {
  // The key always exists. Its values are only those of these paths that are regular files under
  // the roots, each named by its path, with empty data.
  const fs::path programs[] = {
      roots_.home / "google-earth/googleearth",
      "/opt/google-earth/googleearth",
      "/usr/local/google-earth/googleearth",
  };
  std::vector<RegistryKey::Value> values;
  for (const fs::path& program : programs) {
    if (roots_.IsRegularFile(program)) {
      values.emplace_back(program.string(), std::string());
    }
  }
  return RegistryKey(std::move(values), {});
}

std::map<std::string, fs::path> LinuxRegistry::Profiles() const {
  std::map<std::string, fs::path> profiles;
  std::error_code error;
  // Any error in the listing ends it quietly, keeping the profiles found so far.
  for (fs::directory_iterator it(roots_.OnDisk(roots_.homesFolder), error), end;
       !error && it != end; it.increment(error)) {
    if (it->is_directory(error)) {
      const std::string name = it->path().filename().string();
      profiles.emplace(name, roots_.homesFolder / name);
    }
  }
  // emplace keeps an existing entry, so a folder of the same name under homesFolder wins over
  // adminHome.
  if (fs::is_directory(roots_.OnDisk(roots_.adminHome), error)) {
    profiles.emplace(roots_.adminHome.filename().string(), roots_.adminHome);
  }
  return profiles;
}

}  // namespace Halvo::Platform
