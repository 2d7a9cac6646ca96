// SPDX-License-Identifier: GPL-3.0-or-later
// A program that saves logs over and over is killed (SIGKILL) at random moments, again and
// again. After each kill every log file must still be a whole version of the log: the one
// it was before the last save, or one after it, never a mix and never a broken file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "core/testing/FlowHarness.h"
#include "storage/OutdoorLog.h"
#include "system/testing/LogVersion.h"
#include "testing/BinFolder.h"
#include "testing/ChildProcess.h"

namespace {

using namespace std::chrono_literals;
using Halvo::Outdoor::OutdoorLog;
using Halvo::Testing::ChildProcess;
namespace fs = std::filesystem;
namespace LogVersion = Halvo::Testing::LogVersion;

constexpr int kLogs = 4;
constexpr int kKills = 40;

class CrashSafetyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::error_code ec;
    fs::remove_all(folder_, ec);
    fs::create_directories(folder_);
  }

  // Each log is a whole version, not older than the last one seen.
  void ExpectWholeVersions(int kill) {
    for (int k = 0; k < kLogs; ++k) {
      const fs::path path = LogVersion::PathOf(folder_, k);
      if (!fs::exists(path)) {
        EXPECT_EQ(seen_[k], 0) << path << " vanished after kill " << kill;
        continue;
      }
      OutdoorLog log(path.string());
      const int version = LogVersion::Of(log);
      EXPECT_GE(version, std::max(seen_[k], 1)) << path << " after kill " << kill;
      EXPECT_EQ(LogVersion::Check(log, version), "") << path << " after kill " << kill;
      seen_[k] = version;
    }
  }

  // Saves that were cut short leave their temporary file behind, never a ".dat".
  int InterruptedSaves() const {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      const std::string name = entry.path().filename().string();
      if (entry.path().extension() != ".dat") {
        EXPECT_NE(name.find(".dat.tmp"), std::string::npos) << name;
        ++count;
      }
    }
    return count;
  }

  const fs::path folder_ = Halvo::Testing::BinFolder() / "crash-safety-logs";
  std::map<int, int> seen_;
};

TEST_F(CrashSafetyTest, EveryLogIsAWholeVersionAfterEachKill) {
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> moment(5, 120);
  const fs::path saver = Halvo::Testing::BinFolder() / "system_log_saver";
  for (int kill = 0; kill < kKills; ++kill) {
    ChildProcess child(saver, {folder_.string(), std::to_string(kLogs)},
                       folder_.parent_path() / "crash-safety-saver.txt");
    ASSERT_TRUE(child.Started());
    // The first run lives long enough to write every log once.
    std::this_thread::sleep_for(kill == 0 ? 1500ms : std::chrono::milliseconds(moment(random)));
    ASSERT_FALSE(child.Wait(0ms).has_value()) << "the saver ended by itself";
    child.Kill();
    ExpectWholeVersions(kill);
  }
  int saves = 0;
  for (const auto& [log, version] : seen_) {
    saves += version;
  }
  std::cout << kKills << " kills (seed " << seed << "), " << saves << " saves, "
            << InterruptedSaves() << " of them cut short\n";
  EXPECT_EQ(seen_.size(), static_cast<std::size_t>(kLogs));
  EXPECT_GT(saves, kKills);
}

}  // namespace
