// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/UniqueFd.h"
#include "platform/serial/PortEventSource.h"
#include "platform/serial/PortNames.h"

namespace Halvo::Communication {

// A serial port that has just appeared.
struct NewPort {
  std::string path;  // the node or the link by which it appeared
  // When the system announced it; reported later if the node was not usable at once.
  std::chrono::steady_clock::time_point appeared;
};

// Watches for serial ports that appear (a USB adapter plugged in, an ACM device, a
// /dev/serial/by-id link, a link of the user's own) on a thread of its own, and reports each
// one once it is usable: when this process may open it, or after a grace time when it never
// becomes so (the search then tells the user which group to join). A node that is not a
// serial port is never reported. A node is reported once however many names it appears under
// (the node, its by-id and by-path links), and again only after it, or every name it appeared
// under, was gone.
class PortWatcher {
 public:
  using Handler = std::function<void(const NewPort&)>;
  // Something that may have been a serial port went (its path): the node is gone, so what it
  // was can no longer be told.
  using RemovalHandler = std::function<void(const std::string& path)>;

  struct Options {
    // Where ports come from: udev where its daemon runs, otherwise inotify on /dev and
    // /dev/serial/by-id.
    bool system = true;
    // Further folders whose new entries are ports too, watched with inotify.
    std::vector<std::filesystem::path> folders;
    std::chrono::milliseconds usableGrace{3000};
  };

  // The program's watch: the system's ports, and the folder of each "Port Names" entry, so
  // that a named link (a by-id name, a link to a simulated unit) starts a search when it
  // appears.
  static Options ForPortNames(const PortNames& names);

  // Starts watching at once. The handlers run on the watcher's thread.
  PortWatcher(Options options, Handler handler, RemovalHandler removed = {});
  ~PortWatcher();
  PortWatcher(const PortWatcher&) = delete;
  PortWatcher& operator=(const PortWatcher&) = delete;

  // Whether anything is being watched: false when neither udev nor inotify could be used.
  bool Watching() const { return !sources_.empty(); }

 private:
  struct Pending {
    std::string path;
    std::chrono::steady_clock::time_point appeared;
  };

  void Run();
  void Receive(PortEventSource& source);
  void ReportUsable();
  void ForgetGone();

  Options options_;
  Handler handler_;
  RemovalHandler removed_;
  std::vector<std::unique_ptr<PortEventSource>> sources_;
  Platform::UniqueFd wake_;  // an eventfd: written to stop the thread
  // Watcher thread only, by the node's canonical path.
  std::map<std::string, Pending> pending_;
  std::map<std::string, std::set<std::string>> reported_;  // the names each appeared under
  std::thread thread_;
};

}  // namespace Halvo::Communication
