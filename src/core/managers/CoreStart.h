// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <functional>

namespace Halvo::SwToolkit {
class IMessageReceiver;
}

namespace Halvo::Outdoor {

class GoogleManager;

// What differs between the places that start the managers: the program, trailmill-cli, the
// tests of the whole flow and the benchmark.
struct CoreStart {
  // Registered with FunctorMgr, before any manager, as the receiver of the calls the device
  // worker posts; it must outlive the worker. Null leaves the receiver as it is.
  SwToolkit::IMessageReceiver* window = nullptr;
  // Creates the window's own manager (GUIManager), before every other manager.
  std::function<void()> windowManager{};
  // Where the units' log folders go; empty keeps the program folder.
  std::filesystem::path logRoot{};
  // When set, GoogleManager is created and handed to it, and is set up before DeviceManager
  // exists; otherwise there is no GoogleManager.
  std::function<void(GoogleManager&)> earth{};
};

// The one start-up of the managers. An event is heard by its observers in the order their
// managers were created, so that order lives here alone: GUIManager, AppManager, LogManager,
// GoogleManager, DeviceManager (which loads the device library and starts its worker).
// The managers are process-wide and go at process exit in the reverse order: DeviceManager
// (joins its worker, calls ClosePort, unloads the library), GoogleManager, LogManager
// (deletes the logs whose download never finished), AppManager, GUIManager. Managers that
// exist already are left as they are.
void StartManagers(const CoreStart& start);

}  // namespace Halvo::Outdoor
