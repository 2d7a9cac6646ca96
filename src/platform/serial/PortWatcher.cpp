// SPDX-License-Identifier: LGPL-3.0-or-later
#include "platform/serial/PortWatcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "platform/serial/FolderPortSource.h"
#include "platform/serial/SerialNode.h"
#include "platform/serial/UdevPortSource.h"
#include "toolkit/Diagnostics.h"

namespace Halvo::Communication {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// How often a node that is not usable yet is looked at again.
constexpr int kUsablePollMs = 20;

// The node behind a name, so that a node and its links count as one port.
std::string NodeOf(const std::string& path) {
  // Follows every link. A name that no longer resolves gives an empty string, which Receive skips.
  std::error_code ec;
  const fs::path canonical = fs::canonical(path, ec);
  return ec ? std::string() : canonical.string();
}

// These folders are watched with inotify only when udev cannot be used.
std::vector<fs::path> SystemFolders() {
  return {"/dev", "/dev/serial/by-id"};
}

}  // namespace

// Only folders is filled in; system and usableGrace keep their defaults. Each parent folder is
// added once, so two entries in /dev/serial/by-id give a single watch.
PortWatcher::Options PortWatcher::ForPortNames(const PortNames& names) {
  Options options;
  for (const PortNames::Entry& entry : names.Entries()) {
    const fs::path folder = fs::path(entry.path).parent_path();
    if (!folder.empty() && std::find(options.folders.begin(), options.folders.end(), folder) ==
                               options.folders.end()) {
      options.folders.push_back(folder);
    }
  }
  return options;
}

PortWatcher::PortWatcher(Options options, Handler handler, RemovalHandler removed)
    : options_(std::move(options)),
      handler_(std::move(handler)),
      removed_(std::move(removed)),
      wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  // Works on a copy, so the fallback system folders are never added to options_.
  std::vector<fs::path> folders = options_.folders;
  // Udev is used when its daemon runs and it opens. Otherwise /dev and /dev/serial/by-id join the
  // folders watched with inotify.
  if (options_.system) {
    std::unique_ptr<UdevPortSource> udev =
        UdevPortSource::UdevRuns() ? UdevPortSource::Open() : nullptr;
    if (udev) {
      sources_.push_back(std::move(udev));
    } else {
      const std::vector<fs::path> system = SystemFolders();
      folders.insert(folders.end(), system.begin(), system.end());
    }
  }
  if (!folders.empty()) {
    if (std::unique_ptr<FolderPortSource> source = FolderPortSource::Open(folders)) {
      sources_.push_back(std::move(source));
    }
  }
  // Without the eventfd the destructor could not stop the thread, so nothing is watched and no
  // thread is started.
  if (!wake_.valid()) {
    DebugTrace() << "eventfd failed: " << std::strerror(errno) << "; serial ports not watched\n";
    sources_.clear();
  }
  // The thread starts last, once sources_ is complete, because Run reads sources_ without a lock.
  if (!sources_.empty()) {
    thread_ = std::thread(&PortWatcher::Run, this);
  }
}

// Writing to the eventfd makes Run's poll return with the wake descriptor ready. Run then returns,
// and the thread can be joined.
PortWatcher::~PortWatcher() {
  if (thread_.joinable()) {
    const std::uint64_t one = 1;
    if (::write(wake_.get(), &one, sizeof one) != static_cast<ssize_t>(sizeof one)) {
      DebugTrace() << "waking the port watcher failed: " << std::strerror(errno) << "\n";
    }
    thread_.join();
  }
}

void PortWatcher::Run() {
  // The wake descriptor sits at index 0, so source i is watched at descriptor i + 1.
  std::vector<pollfd> descriptors{{wake_.get(), POLLIN, 0}};
  for (const auto& source : sources_) {
    descriptors.push_back({source->Descriptor(), POLLIN, 0});
  }
  for (;;) {
    // While ports are pending, poll wakes every kUsablePollMs to check them again. Otherwise it
    // sleeps until an event arrives.
    const int timeout = pending_.empty() ? -1 : kUsablePollMs;
    const int ready = ::poll(descriptors.data(), descriptors.size(), timeout);
    if (ready < 0 && errno != EINTR) {
      DebugTrace() << "poll on the port watch failed: " << std::strerror(errno) << "\n";
      return;
    }
    // A stop request takes priority over events that arrived at the same time.
    if (ready > 0 && descriptors[0].revents != 0) {
      return;
    }
    for (std::size_t i = 1; ready > 0 && i < descriptors.size(); ++i) {
      if (descriptors[i].revents != 0) {
        Receive(*sources_[i - 1]);
      }
    }
    // This also runs after timeouts, which is how a pending node gets reported once it becomes
    // usable or its grace time runs out.
    ReportUsable();
  }
}

void PortWatcher::Receive(PortEventSource& source) {
  const Clock::time_point now = Clock::now();
  // Forgetting gone ports first lets a node that left and came back be reported again.
  ForgetGone();
  for (const auto& [path, appeared] : source.Take()) {
    // Removals are passed on as they arrive and change no bookkeeping. ForgetGone notices them
    // later through the missing files.
    if (!appeared) {
      if (removed_) {
        removed_(path);
      }
      continue;
    }
    if (!IsSerialNode(path)) {
      continue;
    }
    const std::string node = NodeOf(path);
    if (node.empty()) {
      continue;
    }
    // A node that was already reported only gains another name. A node already pending keeps the
    // name it first appeared under.
    if (const auto reported = reported_.find(node); reported != reported_.end()) {
      reported->second.insert(path);
    } else if (!pending_.contains(node)) {
      pending_.emplace(node, Pending{path, now});
    }
  }
}

void PortWatcher::ReportUsable() {
  const Clock::time_point now = Clock::now();
  for (auto it = pending_.begin(); it != pending_.end();) {
    const Pending& port = it->second;
    // A node stays pending while it is not usable and younger than usableGrace. With the default
    // of 3000 ms, a node that still cannot be opened after 3 s is reported anyway.
    if (!IsUsableNode(port.path) && now - port.appeared < options_.usableGrace) {
      ++it;
      continue;
    }
    // The bookkeeping is updated and the entry erased before the handler runs, so the node cannot
    // be reported twice.
    reported_[it->first].insert(port.path);
    const NewPort news{port.path, port.appeared};
    it = pending_.erase(it);
    handler_(news);
  }
}

// A port that is gone counts as new when it comes back. A pseudo-terminal's node may outlive
// the links to it unseen, so a port whose names are all gone is gone too.
void PortWatcher::ForgetGone() {
  const auto exists = [](const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
  };
  // A reported node is dropped when its canonical path is gone, or when none of the names it
  // appeared under still exists.
  std::erase_if(reported_, [&](const auto& entry) {
    const auto& [node, names] = entry;
    return !exists(node) || std::none_of(names.begin(), names.end(), exists);
  });
  std::erase_if(pending_, [&](const auto& entry) { return !exists(entry.second.path); });
}

}  // namespace Halvo::Communication
