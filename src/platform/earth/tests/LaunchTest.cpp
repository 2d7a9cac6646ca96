// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/earth/Launch.h"
#include "platform/earth/LinuxEarthHost.h"
#include "platform/version/testing/FakeTree.h"

namespace {

using namespace Halvo::Platform;
using Halvo::Testing::FakeTree;

// A started program runs detached; wait for what it writes.
std::string WaitForFile(const std::filesystem::path& path) {
  // The ten-second deadline turns a program that never starts into a failed expectation instead of
  // a hung test; the file is polled every 10 ms.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    // The recorder touches the ".done" marker only after all its lines are appended, so the output
    // is read only when it is complete.
    if (std::filesystem::exists(path.string() + ".done")) {
      std::ifstream in(path);
      return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // On timeout this text matches no expectation, so the failure message shows it.
  return "(nothing written)";
}

// Records its arguments, one a line, and the descriptors it holds from 3 to 9 (the shell
// keeps its script open on a higher one). The descriptors are listed by a glob, not a
// pipeline: while a pipeline starts, the shell itself briefly holds its pipe's ends.
std::string Recorder(const std::filesystem::path& out) {
  return "PATH=/usr/bin:/bin\n"
         "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" +
         out.string() +
         "'; done\n"
         "for f in /proc/$$/fd/[3-9]; do [ -e \"$f\" ] && echo \"fd ${f##*/}\" >> '" +
         out.string() + "'; done\n touch '" + out.string() + ".done'\n";
}

// Each test gets its own fake tree and an output file at its root.
class LaunchTest : public ::testing::Test {
 protected:
  FakeTree tree_{"launch"};
  std::filesystem::path out_ = tree_.Root() / "args.txt";
};

TEST_F(LaunchTest, ProgramGetsItsArgumentsVerbatimAndNoDescriptors) {
  tree_.WriteProgram("/bin/prog", Recorder(out_));
  // A descriptor of ours without close-on-exec, as a serial port may be.
  const int held = ::dup(STDIN_FILENO);
  // With 0 to 2 open, dup returns the lowest free number, so at least 3.
  ASSERT_GE(held, 3);
  const std::string tricky = "/tmp/a b/\"quoted\" $HOME;`x`.kml";
  // Success is 0 and failures are errno values; the shell metacharacters must arrive unexpanded
  // and the empty argument as an empty line.
  EXPECT_EQ(SpawnDetached(tree_.OnDisk("/bin/prog"), {tricky, ""}), 0);
  ::close(held);
  // The expected text is the two argument lines and no "fd" line, so the duplicate without
  // close-on-exec was not inherited.
  EXPECT_EQ(WaitForFile(out_), tricky + "\n\n");
}

TEST_F(LaunchTest, FailuresToStartAreReported) {
  // A missing file gives ENOENT; a file written without the execute bit gives EACCES.
  EXPECT_EQ(SpawnDetached(tree_.OnDisk("/bin/none"), {"x"}), ENOENT);
  tree_.Write("/bin/plain", "not executable");
  EXPECT_EQ(SpawnDetached(tree_.OnDisk("/bin/plain"), {"x"}), EACCES);
}

// Paths are resolved below the fake tree's root; a path absent there, or a relative one, is
// refused with false.
TEST_F(LaunchTest, HostStartsProgramsBelowItsRoot) {
  tree_.WriteProgram("/opt/google/earth/pro/googleearth", Recorder(out_));
  LinuxEarthHost host(tree_.Roots());
  // The space does not split the argument: one line is expected.
  EXPECT_TRUE(host.RunProgram("/opt/google/earth/pro/googleearth", "/data/DEVICE1/log 1.kml"));
  EXPECT_EQ(WaitForFile(out_), "/data/DEVICE1/log 1.kml\n");
  EXPECT_FALSE(host.RunProgram("/opt/google/earth/free/googleearth", "x.kml"));
  EXPECT_FALSE(host.RunProgram("relative/googleearth", "x.kml"));
}

TEST_F(LaunchTest, OnlyProgramsOfTheUserOrRootAreStarted) {
  tree_.WriteProgram("/opt/google/earth/pro/googleearth", Recorder(out_));
  const std::filesystem::path program = tree_.OnDisk("/opt/google/earth/pro/googleearth");
  EXPECT_TRUE(StartableBy(program, ::getuid()));
  EXPECT_TRUE(StartableBy("/bin/sh", ::getuid() + 1));  // root's
  // When the test runs as root, the program is root's and would pass for any uid, so this check is
  // skipped.
  if (::getuid() != 0) {
    EXPECT_FALSE(StartableBy(program, ::getuid() + 1));  // seen by another user
  }
  ::chmod(program.c_str(), 0757);
  // Mode 0757 lets other users write the file, which makes even its owner refuse it.
  EXPECT_FALSE(StartableBy(program, ::getuid()));
  LinuxEarthHost host(tree_.Roots());
  EXPECT_FALSE(host.RunProgram("/opt/google/earth/pro/googleearth", "x.kml"));
  // The pause gives a wrongly started program time to write, so the missing file proves nothing
  // ran.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(std::filesystem::exists(out_));
}

TEST_F(LaunchTest, DefaultHandlerIsXdgOpenFromPath) {
  tree_.WriteProgram("/bin/xdg-open", Recorder(out_));
  // The old PATH is kept and restored at the end; the checks in between are EXPECTs, so the
  // restore always runs.
  const char* saved = std::getenv("PATH");
  const std::string oldPath = saved ? saved : "";
  ::setenv("PATH",
           (tree_.OnDisk("/nothing").string() + ":" + tree_.OnDisk("/bin").string()).c_str(), 1);
  // The missing first PATH entry is skipped and the second one is found.
  EXPECT_EQ(FindInPath("xdg-open"), tree_.OnDisk("/bin/xdg-open"));
  XdgOpenHandler handler;
  EXPECT_TRUE(handler.Open("https://www.google.com/earth/about/versions/"));
  EXPECT_EQ(WaitForFile(out_), "https://www.google.com/earth/about/versions/\n");

  ::setenv("PATH", tree_.OnDisk("/nothing").c_str(), 1);
  // With only the missing folder on PATH nothing is found, and Open fails without starting
  // anything.
  EXPECT_TRUE(FindInPath("xdg-open").empty());
  EXPECT_FALSE(handler.Open("/x.kml"));
  ::setenv("PATH", oldPath.c_str(), 1);
}

}  // namespace
