// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <functional>

namespace Halvo::Cli {

// The application core as the program sets it up, with this terminal as its window: the
// application, log and device managers in the program's order of creation, the log manager on
// the program's log library, and a queue of posted calls as the window thread. The managers
// live until the process ends, as in the program; at exit the device manager stops its worker
// and closes the port, and the log manager deletes the logs whose download did not finish.
class CoreSession {
 public:
  explicit CoreSession(const std::filesystem::path& logLibrary);

  // Connects as the program does at start-up and runs the window thread until done() holds
  // or stop() does. After a stop the device work is told to end; false then.
  bool Run(const std::function<bool()>& done, const std::function<bool()>& stop);
};

}  // namespace Halvo::Cli
