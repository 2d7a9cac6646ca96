#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/ProgramPaths.h"

namespace {

using Halvo::Platform::ProgramPaths;
namespace fs = std::filesystem;

TEST(ProgramPathsTest, WritableFolderKeepsEverythingBesideTheExecutable) {
  const fs::path dir = (fs::path(::testing::TempDir()) / "x").parent_path();
  ProgramPaths paths(dir / "trailmill");
  EXPECT_TRUE(paths.BesideExecutable());
  EXPECT_EQ(paths.ProgramFolder(), dir);
  EXPECT_EQ(paths.SettingsFile(), dir / "trailmill.ini");
  EXPECT_EQ(ProgramPaths(dir / "tool.exe").SettingsFile(), dir / "tool.ini");
}

TEST(ProgramPathsTest, UnwritableFolderUsesTheXdgFolders) {
  const fs::path root = fs::path(::testing::TempDir()) / ("xdg-" + std::to_string(::getpid()));
  fs::remove_all(root);
  ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  ProgramPaths paths("/nonexistent-install/bin/trailmill");
  EXPECT_FALSE(paths.BesideExecutable());
  EXPECT_EQ(paths.ProgramFolder(), root / "data" / "trailmill");
  EXPECT_TRUE(fs::is_directory(root / "data" / "trailmill"));
  EXPECT_EQ(paths.SettingsFile(), root / "config" / "trailmill" / "trailmill.ini");
  fs::remove_all(root);
}

// The command-line front end and the program (and the library either hosts) share one
// settings file and one log library, beside the executables or in the XDG folders.
TEST(ProgramPathsTest, CommandLineFrontEndUsesTheProgramsFiles) {
  const fs::path dir = (fs::path(::testing::TempDir()) / "x").parent_path();
  const ProgramPaths program(dir / "trailmill");
  const ProgramPaths cli(dir / "trailmill-cli");
  EXPECT_EQ(cli.Name(), "trailmill");
  EXPECT_EQ(cli.SettingsFile(), program.SettingsFile());
  EXPECT_EQ(cli.ProgramFolder(), program.ProgramFolder());
  EXPECT_EQ(cli.Executable(), dir / "trailmill-cli");

  const fs::path root = fs::path(::testing::TempDir()) / ("xdg-cli-" + std::to_string(::getpid()));
  ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  const ProgramPaths installed("/nonexistent-install/lib/trailmill/trailmill-cli");
  EXPECT_EQ(installed.ProgramFolder(), root / "data" / "trailmill");
  EXPECT_EQ(installed.SettingsFile(), root / "config" / "trailmill" / "trailmill.ini");
  fs::remove_all(root);
}

TEST(ProgramPathsTest, RunningProgramIsThisTestBinary) {
  const ProgramPaths paths = ProgramPaths::ForRunningProgram();
  EXPECT_EQ(paths.Name(), "platform_tests");
}

}  // namespace
