// SPDX-License-Identifier: LGPL-3.0-or-later
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/ProgramPaths.h"
#include "toolkit/Diagnostics.h"

namespace {

using Halvo::Platform::ProgramPaths;
namespace fs = std::filesystem;

TEST(ProgramPathsTest, WritableFolderKeepsEverythingBesideTheExecutable) {
  const fs::path dir = (fs::path(::testing::TempDir()) / "x").parent_path();
  ProgramPaths paths(dir / "trailmill");
  EXPECT_TRUE(paths.BesideExecutable());
  EXPECT_EQ(paths.ProgramFolder(), dir);
  EXPECT_EQ(paths.SettingsFile(), dir / "trailmill.ini");
  EXPECT_EQ(paths.ErrorLogFile(), dir / "ErrorLog.txt");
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
  EXPECT_EQ(paths.ErrorLogFile(), root / "data" / "trailmill" / "ErrorLog.txt");
  // Naming the settings file and the error log makes no folder: the first write does.
  EXPECT_FALSE(fs::exists(root / "config"));
  EXPECT_FALSE(fs::exists(paths.ErrorLogFile()));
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
  EXPECT_EQ(installed.ErrorLogFile(), root / "data" / "trailmill" / "ErrorLog.txt");
  // Installed by a package, even where root may write: /usr belongs to the package manager.
  for (const char* packaged :
       {"/usr/lib/x86_64-linux-gnu/trailmill/trailmill-cli", "/usr/bin/trailmill"}) {
    EXPECT_FALSE(ProgramPaths(packaged).BesideExecutable()) << packaged;
    EXPECT_EQ(ProgramPaths(packaged).SettingsFile(),
              root / "config" / "trailmill" / "trailmill.ini");
  }
  fs::create_directories(dir / "usr");  // a folder called usr elsewhere is no system tree
  EXPECT_TRUE(ProgramPaths(dir / "usr" / "trailmill").BesideExecutable());
  fs::remove(dir / "usr");
  EXPECT_TRUE(fs::is_directory(root / "data" / "trailmill"));
  fs::remove_all(root);
}

TEST(ProgramPathsTest, RunningProgramIsThisTestBinary) {
  const ProgramPaths paths = ProgramPaths::ForRunningProgram();
  EXPECT_EQ(paths.Name(), "platform_tests");
}

// A trace line of a program that links the platform layer goes to its program folder, not to
// the folder it was started from.
TEST(ProgramPathsTest, ErrorLogIsWrittenInTheProgramFolder) {
  const fs::path elsewhere = fs::path(::testing::TempDir()) / ("cwd-" + std::to_string(::getpid()));
  fs::create_directories(elsewhere);
  const fs::path before = fs::current_path();
  fs::current_path(elsewhere);
  Halvo::DebugTrace() << "written from another folder\n";
  fs::current_path(before);
  EXPECT_TRUE(fs::is_empty(elsewhere));
  std::ifstream log(ProgramPaths::ForRunningProgram().ErrorLogFile());
  const std::string text{std::istreambuf_iterator<char>(log), {}};
  EXPECT_NE(text.find("written from another folder"), std::string::npos);
  fs::remove_all(elsewhere);
}

// The error log is opened as the call trace is: a named pipe under its name (or anything else
// that is no regular file) holds no program and gets no line. (A test that blocks here fails by
// its time-out.)
TEST(ProgramPathsTest, ErrorLogThatIsANamedPipeHoldsNothing) {
  const fs::path fifo =
      fs::path(::testing::TempDir()) / ("errorlog-fifo-" + std::to_string(::getpid()));
  fs::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Halvo::Diagnostics::SetErrorLogPath(fifo.string());
  EXPECT_FALSE(VERIFY(!"a check that fails while the log is a pipe"));
  Halvo::DebugTrace() << "a line for the pipe\n";
  Halvo::Diagnostics::SetErrorLogPath("");
  EXPECT_TRUE(fs::is_fifo(fifo));
  const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  char byte = 0;
  EXPECT_LE(::read(fd, &byte, 1), 0);
  ::close(fd);
  fs::remove(fifo);
}

}  // namespace
