// SPDX-License-Identifier: GPL-3.0-or-later
// Closing the window while the unit's log list is being read: a test binary of its own,
// because stopping the device manager is for good.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "core/events/Events.h"
#include "core/managers/AppManager.h"
#include "core/managers/CoreStart.h"
#include "core/managers/DeviceManager.h"
#include "core/managers/LogManager.h"
#include "platform/ProgramPaths.h"
#include "platform/SettingsFile.h"
#include "testing/ReceiverQueue.h"
#include "testing/SimProcess.h"
#include "toolkit/FunctorMgr.h"

namespace {

using namespace Halvo::Outdoor;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

class Watch {
 public:
  Watch() : header_(this, &Watch::OnHeader), content_(this, &Watch::OnContent) {}
  int headers = 0;
  int contentRead = 0;

 private:
  void OnHeader(const ev_DeviceLogHeaderReadEvent&) { ++headers; }
  void OnContent(const ev_DeviceContentReadEvent&) { ++contentRead; }
  Halvo::SwToolkit::TValueEventObserverProxy<Watch, ev_DeviceLogHeaderReadEvent> header_;
  Halvo::SwToolkit::TValueEventObserverProxy<Watch, ev_DeviceContentReadEvent> content_;
};

TEST(CoreStopTest, ClosingDuringTheLogListStopsBeforeTheNextHeader) {
  const fs::path bin =
      Halvo::Platform::ProgramPaths::ForRunningProgram().Executable().parent_path();
  // A slow line, so that the list is still being read when the window closes.
  Halvo::Testing::SimProcess sim(bin / "r7sim", {"--baud", "9600"});
  ASSERT_FALSE(sim.DevicePath().empty());
  Halvo::Platform::SettingsFile settings(
      Halvo::Platform::ProgramPaths::ForRunningProgram().SettingsFile());
  settings.WriteString("Port Names", "COM201", sim.DevicePath());
  settings.WriteInteger("Port Settings", "ForcePortNr", 201);

  // The device manager lives until the program ends, and its worker may be between its last
  // look at the stop flag and its post: the queue it posts to must outlive it.
  static Halvo::Testing::ReceiverQueue window;
  fs::create_directories(bin / "core-stop-logs");
  StartManagers({.window = &window, .logRoot = bin / "core-stop-logs"});

  Watch watch;
  AppManager::Instance().Connect();
  ASSERT_TRUE(window.RunUntil([&] { return watch.headers > 0; }, 60s));
  DeviceManager::Instance().SetStopping();
  const int seen = watch.headers;
  for (int i = 0; i < 30 && !(DeviceManager::Instance().Idle() && window.Pending() == 0); ++i) {
    window.RunUntil([] { return false; }, 100ms);
  }
  window.RunUntil([] { return false; }, 500ms);
  EXPECT_LE(watch.headers, seen + 1);  // at most the header already being read
  EXPECT_LT(watch.headers, 6);
  EXPECT_EQ(watch.contentRead, 0);
  window.Close();  // as the window that has gone: later posts are refused
}

}  // namespace
