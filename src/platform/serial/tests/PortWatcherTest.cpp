// SPDX-License-Identifier: LGPL-3.0-or-later
#include "platform/serial/PortWatcher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>

#include "platform/serial/SerialNode.h"
#include "platform/serial/UdevPortSource.h"
#include "testing/PtyPeer.h"
#include "testing/SerialSettings.h"

namespace Halvo::Communication {
namespace {

// Terminals that are only named and listed: their lines stay as the system makes them.
constexpr auto kAsMade = Platform::PseudoTerminal::Line::AsMade;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Testing::PtyPeer;
using Testing::TempSettings;

// The ports a watcher reports, as they come from its thread.
class Reports {
 public:
  PortWatcher::Handler Handler() {
    return [this](const NewPort& port) {
      {
        std::lock_guard lock(mutex_);
        ports_.push_back(port);
      }
      arrived_.notify_all();
    };
  }
  PortWatcher::RemovalHandler Removals() {
    return [this](const std::string& path) {
      {
        std::lock_guard lock(mutex_);
        removed_.push_back(path);
      }
      arrived_.notify_all();
    };
  }

  // Waits up to the timeout until the path was reported removed.
  bool Removed(const std::string& path, std::chrono::milliseconds timeout = 5s) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, timeout, [&] {
      return std::find(removed_.begin(), removed_.end(), path) != removed_.end();
    });
  }

  // The next report not yet taken, waiting up to the timeout.
  std::optional<NewPort> Next(std::chrono::milliseconds timeout = 5s) {
    std::unique_lock lock(mutex_);
    if (!arrived_.wait_for(lock, timeout, [this] { return taken_ < ports_.size(); })) {
      return std::nullopt;
    }
    return ports_[taken_++];
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<NewPort> ports_;
  std::size_t taken_ = 0;
  std::vector<std::string> removed_;
};

class PortWatcherTest : public ::testing::Test {
 protected:
  fs::path Folder() const { return settings_.folder(); }
  PortWatcher::Options FolderOnly(std::vector<fs::path> folders) const {
    PortWatcher::Options options;
    options.system = false;
    options.folders = std::move(folders);
    return options;
  }

  TempSettings settings_;
  Reports reports_;
};

TEST_F(PortWatcherTest, LinkToPseudoTerminalIsReportedOnceUnderItsName) {
  PtyPeer unit{kAsMade};
  PortWatcher watcher(FolderOnly({Folder()}), reports_.Handler());
  ASSERT_TRUE(watcher.Watching());
  const fs::path link = Folder() / "usb-unit-port0";
  const auto before = std::chrono::steady_clock::now();
  fs::create_symlink(unit.Path(), link);
  // A second name of the same node is the same port.
  fs::create_symlink(unit.Path(), Folder() / "pci-unit-port0");

  const std::optional<NewPort> port = reports_.Next();
  ASSERT_TRUE(port);
  EXPECT_EQ(link.string(), port->path);
  EXPECT_GE(port->appeared, before);
  EXPECT_FALSE(reports_.Next(300ms)) << "the second name was reported as a port of its own";
}

TEST_F(PortWatcherTest, EntriesThatAreNoSerialPortsAreNeverReported) {
  PortWatcher watcher(FolderOnly({Folder()}), reports_.Handler());
  std::ofstream(Folder() / "notes.txt") << "not a port";
  fs::create_directory(Folder() / "subfolder");
  const std::pair<const char*, const char*> links[] = {
      {"null", "/dev/null"},                 // a character device of another class
      {"controlling-terminal", "/dev/tty"},  // a tty, but no port
      {"ptmx", "/dev/ptmx"},
      {"dangling", "/dev/ttyUSB-none"},
  };
  for (const auto& [name, target] : links) {
    fs::create_symlink(target, Folder() / name);
  }
  // A port after them: whatever arrives first must be this one.
  PtyPeer unit{kAsMade};
  fs::create_symlink(unit.Path(), Folder() / "unit");
  const std::optional<NewPort> port = reports_.Next();
  ASSERT_TRUE(port);
  EXPECT_EQ((Folder() / "unit").string(), port->path);
  EXPECT_FALSE(reports_.Next(200ms));
}

// Pulled out and plugged in again: the going is told, and the port is new again.
TEST_F(PortWatcherTest, PortThatCameBackIsNewAgain) {
  PortWatcher watcher(FolderOnly({Folder()}), reports_.Handler(), reports_.Removals());
  const fs::path link = Folder() / "unit";
  {
    PtyPeer first{kAsMade};
    fs::create_symlink(first.Path(), link);
    ASSERT_TRUE(reports_.Next());
    fs::remove(link);
    EXPECT_TRUE(reports_.Removed(link.string()));
  }
  PtyPeer second{kAsMade};  // often the same /dev/pts number as the first
  fs::create_symlink(second.Path(), link);
  const std::optional<NewPort> again = reports_.Next();
  ASSERT_TRUE(again);
  EXPECT_EQ(link.string(), again->path);
}

// /dev/serial/by-id exists only once udev made the first link.
TEST_F(PortWatcherTest, FolderMadeLaterIsWatchedFromThen) {
  const fs::path byId = Folder() / "serial" / "by-id";
  PortWatcher watcher(FolderOnly({Folder(), byId}), reports_.Handler());
  // The link follows its folder at once, as when udev makes both.
  PtyPeer unit{kAsMade};
  fs::create_directories(byId);
  fs::create_symlink(unit.Path(), byId / "usb-unit-if00-port0");
  const std::optional<NewPort> port = reports_.Next();
  ASSERT_TRUE(port);
  EXPECT_EQ((byId / "usb-unit-if00-port0").string(), port->path);
}

// udev gives a new node its group a moment after the kernel made it.
TEST_F(PortWatcherTest, NodeIsReportedOnceUsable) {
  if (::geteuid() == 0) {
    GTEST_SKIP() << "root may open every node, so a node is never unusable";
  }
  PtyPeer unit{kAsMade};
  ASSERT_EQ(0, ::chmod(unit.Path().c_str(), 0));
  ASSERT_FALSE(IsUsableNode(unit.Path()));
  PortWatcher watcher(FolderOnly({Folder()}), reports_.Handler());
  fs::create_symlink(unit.Path(), Folder() / "unit");
  EXPECT_FALSE(reports_.Next(300ms)) << "reported before it could be opened";
  ASSERT_EQ(0, ::chmod(unit.Path().c_str(), 0600));
  const std::optional<NewPort> port = reports_.Next();
  ASSERT_TRUE(port);
  EXPECT_GE(std::chrono::steady_clock::now() - port->appeared, 300ms);
}

TEST(SerialNode, TellsSerialPortsFromOtherNodes) {
  PtyPeer unit{kAsMade};
  EXPECT_TRUE(IsSerialNode(unit.Path()));
  for (const char* path : {"/dev/null", "/dev/zero", "/dev/tty", "/dev/ptmx", "/dev",
                           "/etc/hostname", "/dev/ttyUSB-none"}) {
    EXPECT_FALSE(IsSerialNode(path)) << path;
  }
}

// udev announces a device when its uevent file is written "add" (as root), as it does when an
// adapter is plugged in.
TEST(UdevPortSource, AnnouncedTtyDeviceIsReported) {
  if (!UdevPortSource::UdevRuns()) {
    GTEST_SKIP() << "no udev daemon runs here (no /run/udev/control), so no device events come";
  }
  std::optional<fs::path> port;
  for (const fs::path candidate : {"ttyUSB0", "ttyACM0", "ttyS0"}) {
    const fs::path uevent = fs::path("/sys/class/tty") / candidate / "uevent";
    if (fs::exists("/dev" / candidate) && ::access(uevent.c_str(), W_OK) == 0 &&
        IsSerialNode(("/dev" / candidate).string())) {
      port = candidate;
      break;
    }
  }
  if (!port) {
    GTEST_SKIP() << "no serial port here whose device event this test may replay";
  }
  Reports reports;
  PortWatcher::Options options;
  PortWatcher watcher(options, reports.Handler());
  ASSERT_TRUE(watcher.Watching());
  std::ofstream(fs::path("/sys/class/tty") / *port / "uevent") << "add";
  const std::optional<NewPort> reported = reports.Next();
  ASSERT_TRUE(reported);
  EXPECT_EQ(fs::canonical("/dev" / *port), fs::canonical(reported->path));
}

}  // namespace
}  // namespace Halvo::Communication
