// SPDX-License-Identifier: GPL-3.0-or-later
// Closing the window while the unit's log list is being read: a test binary of its own,
// because stopping the device manager is for good.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "core/testing/FlowHarness.h"

namespace {

using namespace Halvo::Outdoor;
using namespace std::chrono_literals;
namespace Flow = Halvo::Testing::FlowHarness;

TEST(CoreStopTest, ClosingDuringTheLogListStopsBeforeTheNextHeader) {
  // A slow line, so that the list is still being read when the window closes.
  const Flow::PluggedUnit sim({"--baud", "9600"});
  ASSERT_TRUE(sim.Started());

  // The device manager lives until the program ends, and its worker may be between its last
  // look at the stop flag and its post: the queue it posts to must outlive it.
  Halvo::SwToolkit::ReceiverQueue& window = Flow::Window();
  const std::filesystem::path logs = Halvo::Testing::BinFolder() / "core-stop-logs";
  std::filesystem::create_directories(logs);
  Flow::StartManagers(window, logs);

  Halvo::Testing::Journal watch;
  AppManager::Instance().Connect();
  ASSERT_TRUE(window.RunUntil([&] { return !watch.headers.empty(); }, 60s));
  DeviceManager::Instance().SetStopping();
  const std::size_t seen = watch.headers.size();
  Flow::Settle(window);
  window.RunUntil([] { return false; }, 500ms);
  EXPECT_LE(watch.headers.size(), seen + 1);  // at most the header already being read
  EXPECT_LT(watch.headers.size(), 6u);
  EXPECT_EQ(watch.contentRead, 0);
  window.Close();  // as the window that has gone: later posts are refused
}

}  // namespace
