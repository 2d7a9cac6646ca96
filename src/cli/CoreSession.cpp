// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CoreSession.h"

#include <chrono>
#include <system_error>

#include "core/managers/AppManager.h"
#include "core/managers/CoreStart.h"
#include "core/managers/DeviceManager.h"
#include "toolkit/ReceiverQueue.h"

namespace Halvo::Cli {
using namespace Outdoor;

namespace {

// How often a wait asks whether it is over while nothing is posted: it may watch a flag that a
// signal handler sets.
constexpr std::chrono::milliseconds kAskEvery{100};

// The terminal's "window thread": the device manager's worker posts its results here, and the
// main thread runs them, and so raises the events, while it waits for a command to finish.
// Made before the managers, it goes after them at exit: the worker may post until it is joined.
SwToolkit::ReceiverQueue& Window() {
  static SwToolkit::ReceiverQueue window;
  return window;
}

}  // namespace

CoreSession::CoreSession(const std::filesystem::path& logLibrary) {
  // Made here, where logs are about to be stored, rather than when the program starts: a
  // command that stores nothing makes nothing. A failure shows as the unit's folder that
  // cannot be made.
  std::error_code ec;
  std::filesystem::create_directories(logLibrary, ec);
  StartManagers({.window = &Window(), .logRoot = logLibrary});
}

bool CoreSession::Run(const std::function<bool()>& done, const std::function<bool()>& stop) {
  AppManager::Instance().Connect();
  const auto finished = [&] { return done() || stop(); };
  while (!Window().RunUntil(finished, kAskEvery)) {
  }
  if (done()) {
    return true;
  }
  DeviceManager::Instance().SetStopping();
  return false;
}

}  // namespace Halvo::Cli
