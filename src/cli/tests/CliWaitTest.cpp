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

#include "platform/ProgramPaths.h"
#include "platform/SettingsFile.h"
#include "testing/CliRun.h"
#include "testing/SimProcess.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Halvo::Testing::CliRun;
using Halvo::Testing::SimProcess;
using Clock = std::chrono::steady_clock;

constexpr const char* kWaiting = "No unit found yet: waiting for it to be plugged in.";
constexpr std::size_t kSampleLogs = 6;

fs::path BinFolder() {
  return Halvo::Platform::ProgramPaths::ForRunningProgram().Executable().parent_path();
}

class CliWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::path(::testing::TempDir()) / ("trailmill-cli-wait-" + std::to_string(::getpid()));
    fs::remove_all(home_);
    fs::create_directories(home_ / "by-id");
    fs::copy_file(BinFolder() / "trailmill-cli", home_ / "trailmill-cli");
    fs::copy_file(fs::canonical(BinFolder() / "libr7.so"), home_ / "libr7.so.1");
    Halvo::Platform::SettingsFile settings(home_ / "trailmill.ini");
    settings.WriteString("Port Names", "COM200", UnitPort().string());
    settings.WriteInteger("Port Settings", "ForcePortNr", 200);
  }
  void TearDown() override { fs::remove_all(home_); }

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

  fs::path home_;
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

// Four seconds rather than thirty: long enough that the wait outlasts the first search (ten
// attempts, about two seconds), short enough for every test run.
TEST_F(CliWaitTest, NoUnitEndsWhenTheTimeIsUpWithNoUnitStatus) {
  constexpr auto kWait = 4s;
  const Clock::time_point start = Clock::now();
  auto run = Start({"download", "--wait", std::to_string(kWait.count())});
  const CliRun::Result result = run->Finish(60s);
  const auto took = Clock::now() - start;
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.err, "trailmill-cli: no unit came within 4 seconds\n");
  EXPECT_GE(took, kWait);
  EXPECT_LT(took, kWait + 5s);
  EXPECT_EQ(StoredLogs(), 0u);
}

// Ctrl-C, a polite kill and a closed terminal each end the wait in order, not at once.
TEST_F(CliWaitTest, InterruptedWaitEndsWithInterruptedStatus) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    auto run = Start({"download", "--wait", "30"});
    ASSERT_TRUE(run->WaitForOutput(kWaiting, 30s)) << signal;
    const Clock::time_point interrupted = Clock::now();
    run->Signal(signal);
    const CliRun::Result result = run->Finish(30s);
    EXPECT_EQ(result.status, 130) << signal;
    EXPECT_EQ(result.err.rfind("trailmill-cli: interrupted", 0), 0u) << result.err;
    EXPECT_LT(Clock::now() - interrupted, 2s) << signal;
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
