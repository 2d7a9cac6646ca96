// SPDX-License-Identifier: GPL-3.0-or-later
// "download --wait": the built trailmill-cli started before the simulated unit is plugged in,
// in a program folder of its own. The unit's port is named in the settings as a link that
// appears only when the unit is plugged in, as a /dev/serial/by-id name does.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/SettingsFile.h"
#include "testing/BinFolder.h"
#include "testing/CliRun.h"
#include "testing/SimProcess.h"
#include "testing/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using Halvo::Testing::BinFolder;
using namespace std::chrono_literals;
using Halvo::Testing::CliRun;
using Halvo::Testing::SimProcess;
using Clock = std::chrono::steady_clock;

constexpr const char* kWaiting = "No unit found yet: waiting for it to be plugged in.";
constexpr std::size_t kSampleLogs = 6;

class CliWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(home_ / "by-id");
    fs::copy_file(BinFolder() / "trailmill-cli", home_ / "trailmill-cli");
    fs::copy_file(fs::canonical(BinFolder() / "libr7.so"), home_ / "libr7.so.1");
    Halvo::Platform::SettingsFile settings(home_ / "trailmill.ini");
    settings.WriteString("Port Names", "COM200", UnitPort().string());
    settings.WriteInteger("Port Settings", "ForcePortNr", 200);
  }
  fs::path UnitPort() const { return home_ / "by-id" / "usb-R7_unit-if00-port0"; }
  std::unique_ptr<CliRun> Start(std::vector<std::string> arguments) const {
    return std::make_unique<CliRun>(home_ / "trailmill-cli", arguments, home_);
  }
  std::size_t StoredLogs() const {
    std::size_t count = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(home_ / "DEVICE05180099", ec)) {
      count += entry.path().extension() == ".dat" ? 1 : 0;
    }
    return count;
  }

  const Halvo::Testing::TempFolder temp_{"trailmill-cli-wait"};
  const fs::path home_ = temp_.Path();
};

TEST_F(CliWaitTest, UnitPluggedInWhileWaitingIsDownloaded) {
  auto run = Start({"download", "--wait", "30"});
  ASSERT_TRUE(run->WaitForOutput(kWaiting, 30s)) << "the first search never gave up";
  SimProcess sim(BinFolder() / "r7sim", {});
  ASSERT_FALSE(sim.DevicePath().empty());
  fs::create_symlink(sim.DevicePath(), UnitPort());

  const CliRun::Result result = run->Finish(120s);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_NE(result.out.find("New serial port found: " + UnitPort().string()), std::string::npos)
      << result.out;
  EXPECT_EQ(StoredLogs(), kSampleLogs);
}

// A unit plugged in once the wait has begun its second search of the ports already there
// (a search started from the wait itself, not by a new port) is found as well.
TEST_F(CliWaitTest, UnitPluggedInAfterTheWaitSearchedAgainIsDownloaded) {
  auto run = Start({"download", "--wait", "60"});
  ASSERT_TRUE(run->WaitForOutput(std::string(kWaiting) + "\nSearching for device.\n", 30s))
      << "the wait never searched again";
  SimProcess sim(BinFolder() / "r7sim", {});
  ASSERT_FALSE(sim.DevicePath().empty());
  fs::create_symlink(sim.DevicePath(), UnitPort());

  const CliRun::Result result = run->Finish(120s);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(StoredLogs(), kSampleLogs);
}

// Eight seconds: the wait outlasts the first search (ten attempts, about two seconds) and
// the next one it starts three seconds later, short enough for every test run.
TEST_F(CliWaitTest, NoUnitEndsWhenTheTimeIsUpWithNoUnitStatus) {
  constexpr auto kWait = 8s;
  const Clock::time_point start = Clock::now();
  auto run = Start({"download", "--wait", std::to_string(kWait.count())});
  const CliRun::Result result = run->Finish(60s);
  const auto took = Clock::now() - start;
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.err, "trailmill-cli: no unit came within 8 seconds\n");
  EXPECT_GE(took, kWait);
  EXPECT_LT(took, kWait + 5s);
  EXPECT_EQ(StoredLogs(), 0u);
}

// Interrupted while it waits, or during a search the wait started itself: Ctrl-C, a polite
// kill and a closed terminal each end the wait in order, not at once.
TEST_F(CliWaitTest, InterruptedWaitEndsWithInterruptedStatus) {
  const struct {
    int signal;
    std::string moment;
  } cases[] = {
      {SIGINT, kWaiting},
      {SIGTERM, std::string(kWaiting) + "\nSearching for device.\n"},
      {SIGHUP, kWaiting},
  };
  for (const auto& c : cases) {
    auto run = Start({"download", "--wait", "60"});
    ASSERT_TRUE(run->WaitForOutput(c.moment, 30s)) << c.moment;
    const Clock::time_point interrupted = Clock::now();
    run->Signal(c.signal);
    const CliRun::Result result = run->Finish(30s);
    EXPECT_EQ(result.status, 130) << c.signal;
    EXPECT_EQ(result.err.rfind("trailmill-cli: interrupted", 0), 0u) << result.err;
    EXPECT_LT(Clock::now() - interrupted, 2s) << c.signal;
  }
}

// "--wait 0" waits for nothing: the command ends as without --wait.
TEST_F(CliWaitTest, WaitOfZeroSecondsDoesNotWait) {
  const CliRun::Result result = Start({"download", "--wait", "0"})->Finish(60s);
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.err, "trailmill-cli: no unit found: the search gave up after 10 attempts\n");
  EXPECT_EQ(result.out.find(kWaiting), std::string::npos);
}

}  // namespace
