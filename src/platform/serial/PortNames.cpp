#include "platform/serial/PortNames.h"

#include <charconv>
#include <system_error>

#include "platform/ComName.h"
#include "platform/ProgramPaths.h"
#include "platform/SettingsFile.h"

namespace Halvo::Communication {
namespace fs = std::filesystem;

namespace {

struct Block {
  int first;
  const char* prefix;
};
constexpr int kBlockSize = 32;
constexpr Block kBlocks[] = {
    {1, "/dev/ttyS"},    {33, "/dev/ttyUSB"},  {65, "/dev/ttyACM"},
    {97, "/dev/rfcomm"}, {129, "/dev/ttyAMA"},
};

// A decimal number that makes up all of text; -1 otherwise.
int WholeNumber(std::string_view text) {
  int value = -1;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty() ? value : -1;
}

// The same node, whichever links lead to it.
bool SameNode(const std::string& a, const std::string& b) {
  if (a == b) {
    return true;
  }
  std::error_code ec;
  const fs::path ca = fs::weakly_canonical(a, ec);
  if (ec) {
    return false;
  }
  const fs::path cb = fs::weakly_canonical(b, ec);
  return !ec && ca == cb;
}

}  // namespace

PortNames::PortNames(fs::path settingsFile) : m_settingsFile(std::move(settingsFile)) {}

PortNames PortNames::ForRunningProgram() {
  return PortNames(Platform::ProgramPaths::ForRunningProgram().SettingsFile());
}

std::vector<PortNames::Entry> PortNames::Entries() const {
  const Platform::SettingsFile settings(m_settingsFile);
  std::vector<Entry> entries;
  for (const std::string& key : settings.ReadKeys(kSection)) {
    const int number = Platform::ComNumberOf(key);
    std::string path = settings.ReadString(kSection, key, "");
    if (number > 0 && !path.empty()) {
      entries.push_back(Entry{number, std::move(path)});
    }
  }
  return entries;
}

std::string PortNames::PathOf(int number) const {
  if (number <= 0) {
    return {};
  }
  const std::string path =
      Platform::SettingsFile(m_settingsFile).ReadString(kSection, Platform::ComNameOf(number), "");
  return path.empty() ? BlockPathOf(number) : path;
}

int PortNames::NumberOf(const std::string& path) const {
  const std::vector<Entry> entries = Entries();
  for (const Entry& entry : entries) {
    if (SameNode(entry.path, path)) {
      return entry.number;
    }
  }
  int number = BlockNumberOf(path);
  if (number == 0) {
    std::error_code ec;
    const fs::path canonical = fs::weakly_canonical(path, ec);
    number = ec ? 0 : BlockNumberOf(canonical.string());
  }
  // A number that "Port Names" gives to another node no longer reaches this one.
  for (const Entry& entry : entries) {
    if (entry.number == number) {
      return 0;
    }
  }
  return number;
}

std::string PortNames::Resolve(std::string_view portName) const {
  if (!portName.empty() && portName.front() == '/') {
    return std::string(portName);
  }
  return PathOf(Platform::ComNumberOf(portName));
}

std::string PortNames::BlockPathOf(int number) {
  for (const Block& block : kBlocks) {
    if (number >= block.first && number < block.first + kBlockSize) {
      return block.prefix + std::to_string(number - block.first);
    }
  }
  return {};
}

int PortNames::BlockNumberOf(std::string_view path) {
  for (const Block& block : kBlocks) {
    const std::string_view prefix(block.prefix);
    if (path.substr(0, prefix.size()) == prefix) {
      const int index = WholeNumber(path.substr(prefix.size()));
      if (index >= 0 && index < kBlockSize) {
        return block.first + index;
      }
    }
  }
  return 0;
}

bool PortNames::IsBluetoothNode(std::string_view path) {
  return path.find("rfcomm") != std::string_view::npos;
}

}  // namespace Halvo::Communication
