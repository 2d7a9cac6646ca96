// SPDX-License-Identifier: LGPL-3.0-or-later
#include "platform/serial/PortNames.h"

#include <sys/stat.h>

#include <charconv>
#include <mutex>
#include <system_error>

#include "platform/ComName.h"
#include "platform/ProgramPaths.h"
#include "platform/SettingsFile.h"

namespace Halvo::Communication {
namespace fs = std::filesystem;

namespace {

// Each block maps kBlockSize consecutive COM numbers, starting at first, to the nodes prefix0 to
// prefix31.
struct Block {
  int first;
  const char* prefix;
};
constexpr int kBlockSize = 32;
// Both lookups stop at the first block that matches. That is safe here because no two ranges
// overlap and no prefix begins another.
constexpr Block kBlocks[] = {
    {1, "/dev/ttyS"},    {33, "/dev/ttyUSB"},  {65, "/dev/ttyACM"},
    {97, "/dev/rfcomm"}, {129, "/dev/ttyAMA"},
};

// A decimal number that makes up all of text; -1 otherwise.
int WholeNumber(std::string_view text) {
  // The end check rejects trailing text: "12" gives 12, while "12a" and "" give -1. A leading '-'
  // parses, but BlockNumberOf drops any negative value.
  int value = -1;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty() ? value : -1;
}

// A path as it is asked about: the node it leads to, whichever links lead there. A stat per
// name, not a walk of every link: a list of thousands of names is compared often.
class NodeOf {
 public:
  // The path being asked about is stat'ed once. A missing node leaves exists_ false, so only an
  // identical string can match it.
  explicit NodeOf(const std::string& path) : path_(path) {
    exists_ = ::stat(path.c_str(), &node_) == 0;
  }
  // An identical string matches without a stat. Otherwise both names must lead to the same device
  // and inode, so a /dev/serial/by-id link and the ttyUSB node it points to compare equal.
  bool SameAs(const std::string& other) const {
    if (other == path_) {
      return true;
    }
    struct stat node {};
    return exists_ && ::stat(other.c_str(), &node) == 0 && node.st_dev == node_.st_dev &&
           node.st_ino == node_.st_ino;
  }

 private:
  // This is a reference, so the object must not outlive the string it was built from. In NumberOf
  // both live within the same call.
  const std::string& path_;
  struct stat node_ {};
  bool exists_ = false;
};

}  // namespace

// The entries as last read, and the identity of the file they were read from: a write
// replaces the file (a new inode), an edit in place changes its time or size.
struct PortNames::Snapshot {
  std::mutex lock;
  bool valid = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  std::shared_ptr<const std::vector<Entry>> entries = std::make_shared<std::vector<Entry>>();

  // A change of device, inode, size or modification time counts as a different file and forces a
  // reread.
  bool Matches(const struct stat& info) const {
    return valid && info.st_dev == device && info.st_ino == inode && info.st_size == size &&
           info.st_mtim.tv_sec == modified.tv_sec && info.st_mtim.tv_nsec == modified.tv_nsec;
  }
  // A new vector is made instead of changing the old one, so lists Current has already handed out
  // stay unchanged.
  void Keep(const struct stat& info, std::vector<Entry> read) {
    valid = true;
    device = info.st_dev;
    inode = info.st_ino;
    size = info.st_size;
    modified = info.st_mtim;
    entries = std::make_shared<const std::vector<Entry>>(std::move(read));
  }
};

PortNames::PortNames(fs::path settingsFile)
    : m_settingsFile(std::move(settingsFile)), m_snapshot(std::make_shared<Snapshot>()) {}

PortNames PortNames::ForRunningProgram() {
  return PortNames(Platform::ProgramPaths::ForRunningProgram().SettingsFile());
}

std::vector<PortNames::Entry> PortNames::Entries() const {
  return *Current();
}

// A missing settings file yields an empty list and leaves the snapshot untouched. The returned
// pointer keeps its list alive for the caller even if another thread rereads the file after the
// lock is released.
std::shared_ptr<const std::vector<PortNames::Entry>> PortNames::Current() const {
  struct stat info {};
  if (::stat(m_settingsFile.c_str(), &info) != 0) {
    return std::make_shared<const std::vector<Entry>>();
  }
  std::lock_guard lock(m_snapshot->lock);
  if (!m_snapshot->Matches(info)) {
    std::vector<Entry> entries;
    // Keys without a positive COM number are skipped, and so are empty values. Duplicates are all
    // kept, and lookups take the first one in file order.
    for (auto& [key, path] : Platform::SettingsFile(m_settingsFile).ReadSection(kSection)) {
      const int number = Platform::ComNumberOf(key);
      if (number > 0 && !path.empty()) {
        entries.push_back(Entry{number, std::move(path)});
      }
    }
    m_snapshot->Keep(info, std::move(entries));
  }
  return m_snapshot->entries;
}

// Numbers below 1 have no node. A "Port Names" entry overrides the fixed block: with COM40 named
// there, 40 no longer leads to /dev/ttyUSB7.
std::string PortNames::PathOf(int number) const {
  if (number <= 0) {
    return {};
  }
  const std::shared_ptr<const std::vector<Entry>> entries = Current();
  for (const Entry& entry : *entries) {
    if (entry.number == number) {
      return entry.path;
    }
  }
  return BlockPathOf(number);
}

int PortNames::NumberOf(const std::string& path) const {
  const std::shared_ptr<const std::vector<Entry>> current = Current();
  const std::vector<Entry>& entries = *current;
  const NodeOf node(path);
  for (const Entry& entry : entries) {
    if (node.SameAs(entry.path)) {
      return entry.number;
    }
  }
  // A path that is not named in "Port Names" is looked up in the fixed blocks, first as given and
  // then by where its links lead. For example, a by-id link to /dev/ttyUSB0 gives 33. A failed
  // resolution gives 0.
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

// A leading '/' marks a device path, which is used as it is. Anything else goes through
// ComNumberOf, and PathOf returns empty when that number is not positive.
std::string PortNames::Resolve(std::string_view portName) const {
  if (!portName.empty() && portName.front() == '/') {
    return std::string(portName);
  }
  return PathOf(Platform::ComNumberOf(portName));
}

// Example: 40 lies in [33, 65), so it gives /dev/ttyUSB7. Both 0 and 161 give an empty string.
std::string PortNames::BlockPathOf(int number) {
  for (const Block& block : kBlocks) {
    if (number >= block.first && number < block.first + kBlockSize) {
      return block.prefix + std::to_string(number - block.first);
    }
  }
  return {};
}

// Example: "/dev/ttyACM3" gives 65 + 3 = 68. Both "/dev/ttyACM32" and "/dev/ttyACMx" give 0.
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

// This is a substring test, so any path containing rfcomm counts, including a link whose name
// contains it.
bool PortNames::IsBluetoothNode(std::string_view path) {
  return path.find("rfcomm") != std::string_view::npos;
}

}  // namespace Halvo::Communication
