// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "platform/UniqueFd.h"
#include "platform/serial/PortEventSource.h"

namespace Halvo::Communication {

// The entries that appear in a few folders (/dev, /dev/serial/by-id, a folder of the user's
// own links), through inotify: for machines without udev (containers, minimal systems) and
// for folders udev knows nothing of. Every entry that appears or goes is reported, whatever it
// is. A folder
// that does not exist yet (/dev/serial/by-id before the first adapter) is watched from the
// moment it appears: its nearest existing parent is watched meanwhile, and the entries it
// already holds when it is found are reported as new.
class FolderPortSource final : public PortEventSource {
 public:
  // Null when inotify is not available or none of the folders can be watched, nor made out
  // later.
  static std::unique_ptr<FolderPortSource> Open(std::vector<std::filesystem::path> folders);

  int Descriptor() const override { return inotify_.get(); }
  std::vector<PortEvent> Take() override;

  // The folders being watched now.
  std::vector<std::filesystem::path> Watched() const;

 private:
  FolderPortSource(Platform::UniqueFd inotify, std::vector<std::filesystem::path> folders);
  struct Watch {
    std::filesystem::path folder;
    bool wanted;  // one of the folders asked for, not a parent waiting for one
  };

  // Watches the folders asked for that exist now, and the nearest parent of each that does
  // not; returns the entries of the folders newly watched.
  std::vector<PortEvent> WatchMissing();
  bool Watching(const std::filesystem::path& folder) const;
  bool Add(const std::filesystem::path& folder, bool wanted);

  Platform::UniqueFd inotify_;
  std::vector<std::filesystem::path> folders_;
  std::map<int, Watch> watches_;  // by watch descriptor
};

}  // namespace Halvo::Communication
