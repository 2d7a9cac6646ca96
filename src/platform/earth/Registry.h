// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Header only: declared beside the Linux backend that implements it, below the Google
// Earth detection of the core that reads it.
namespace Halvo::Platform {

// The registry roots that the Google Earth detection reads.
enum class RegistryRoot {
  CurrentUser,  // the user running the program
  Users,        // one subkey per user profile
  ClassesRoot,  // file types and the commands that open them
};

// Key and value names compare without regard to (ASCII) case, as in the registry.
inline bool SameRegistryName(std::string_view a, std::string_view b) {
  return std::ranges::equal(
      a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// The backslash-separated parts of a key path, without empty parts.
inline std::vector<std::string> SplitKeyPath(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start < path.size()) {
    const std::size_t end = std::min(path.find('\\', start), path.size());
    if (end > start) {
      parts.emplace_back(path.substr(start, end - start));
    }
    start = end + 1;
  }
  return parts;
}

// A key as it was when it was opened: its values (the default value has the empty name) and
// the names of its subkeys. The detection only reads, so a snapshot is all it needs, and a
// backend may build one from whatever stands in for the registry on its platform.
class RegistryKey {
 public:
  using Value = std::pair<std::string, std::string>;

  RegistryKey() = default;
  RegistryKey(std::vector<Value> values, std::vector<std::string> subkeys)
      : values_(std::move(values)), subkeys_(std::move(subkeys)) {}

  std::optional<std::string> ReadString(std::string_view name) const {
    for (const auto& [valueName, value] : values_) {
      if (SameRegistryName(valueName, name)) {
        return value;
      }
    }
    return std::nullopt;
  }
  bool ValueExists(std::string_view name) const { return ReadString(name).has_value(); }
  std::vector<std::string> ValueNames() const {
    std::vector<std::string> names;
    names.reserve(values_.size());
    for (const auto& entry : values_) {
      names.push_back(entry.first);
    }
    return names;
  }
  const std::vector<std::string>& SubkeyNames() const { return subkeys_; }

 private:
  std::vector<Value> values_;
  std::vector<std::string> subkeys_;
};

// Read-only access to the registry. Key paths are written the registry's way, with
// backslashes ("\Software\Google\Google Earth Pro"); keys are never created.
class IRegistry {
 public:
  virtual ~IRegistry() = default;
  // Nothing when the key does not exist or cannot be read.
  virtual std::optional<RegistryKey> OpenKey(RegistryRoot root, std::string_view path) const = 0;
};

}  // namespace Halvo::Platform
