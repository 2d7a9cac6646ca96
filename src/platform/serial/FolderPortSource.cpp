// SPDX-License-Identifier: LGPL-3.0-or-later
#include "platform/serial/FolderPortSource.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "toolkit/Diagnostics.h"

namespace Halvo::Communication {
namespace fs = std::filesystem;

namespace {

// A device node is made (IN_CREATE), or a link is renamed into place, as udev makes them.
constexpr std::uint32_t kAppeared = IN_CREATE | IN_MOVED_TO;
// Removals are reported too: the watcher forgets a port that is gone, and its user may have
// lost its unit.
constexpr std::uint32_t kWatchedEvents =
    kAppeared | IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF;

}  // namespace

std::unique_ptr<FolderPortSource> FolderPortSource::Open(std::vector<fs::path> folders) {
  Platform::UniqueFd inotify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!inotify.valid()) {
    DebugTrace() << "inotify_init1 failed: " << std::strerror(errno) << "\n";
    return nullptr;
  }
  std::unique_ptr<FolderPortSource> source(
      new FolderPortSource(std::move(inotify), std::move(folders)));
  source->WatchMissing();  // what is there now is not new
  if (source->watches_.empty()) {
    return nullptr;
  }
  return source;
}

FolderPortSource::FolderPortSource(Platform::UniqueFd inotify, std::vector<fs::path> folders)
    : inotify_(std::move(inotify)), folders_(std::move(folders)) {}

std::vector<fs::path> FolderPortSource::Watched() const {
  std::vector<fs::path> watched;
  for (const auto& [descriptor, watch] : watches_) {
    if (watch.wanted) {
      watched.push_back(watch.folder);
    }
  }
  return watched;
}

bool FolderPortSource::Watching(const fs::path& folder) const {
  return std::any_of(watches_.begin(), watches_.end(),
                     [&](const auto& entry) { return entry.second.folder == folder; });
}

bool FolderPortSource::Add(const fs::path& folder, bool wanted) {
  const int descriptor =
      ::inotify_add_watch(inotify_.get(), folder.c_str(), kWatchedEvents | IN_ONLYDIR);
  if (descriptor < 0) {
    DebugTrace() << "cannot watch " << folder.string() << ": " << std::strerror(errno) << "\n";
    return false;
  }
  // Watching a parent that became a wanted folder replaces its entry (same descriptor).
  watches_[descriptor] = Watch{folder, wanted};
  return true;
}

std::vector<PortEvent> FolderPortSource::WatchMissing() {
  std::vector<PortEvent> found;
  for (const fs::path& folder : folders_) {
    if (std::any_of(watches_.begin(), watches_.end(), [&](const auto& entry) {
          return entry.second.wanted && entry.second.folder == folder;
        })) {
      continue;
    }
    // Each round watches a deeper parent; the folder may have been made before that watch
    // was set, so it is looked for again.
    for (bool deeper = true; deeper;) {
      std::error_code ec;
      if (fs::is_directory(folder, ec)) {
        Add(folder, true);
        for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
          found.push_back(PortEvent{entry.path().string(), true});
        }
        break;
      }
      fs::path parent = folder.parent_path();
      while (!parent.empty() && parent != parent.parent_path() && !fs::is_directory(parent, ec)) {
        parent = parent.parent_path();
      }
      deeper = !Watching(parent) && Add(parent, false);
    }
  }
  return found;
}

std::vector<PortEvent> FolderPortSource::Take() {
  std::vector<PortEvent> events;
  alignas(inotify_event) std::array<char, 4096> buffer{};
  bool folderChanged = false;
  for (;;) {
    const ssize_t length = ::read(inotify_.get(), buffer.data(), buffer.size());
    if (length <= 0) {
      break;  // EAGAIN: all read
    }
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
      const ssize_t size = static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (at + size > length) {
        break;  // the kernel writes whole events; a torn one is not trusted
      }
      at += size;
      const auto watch = watches_.find(event->wd);
      if ((event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) != 0) {
        if (watch != watches_.end()) {
          watches_.erase(watch);  // gone: watched again once it is back
          folderChanged = true;
        }
        continue;
      }
      if (watch == watches_.end() || event->len == 0) {
        continue;
      }
      if ((event->mask & IN_ISDIR) != 0) {
        folderChanged = true;
      } else if (watch->second.wanted) {
        events.push_back(PortEvent{(watch->second.folder / event->name).string(),
                                   (event->mask & kAppeared) != 0});
      }
    }
  }
  if (folderChanged) {
    const std::vector<PortEvent> found = WatchMissing();
    events.insert(events.end(), found.begin(), found.end());
  }
  return events;
}

}  // namespace Halvo::Communication
