// SPDX-License-Identifier: LGPL-3.0-or-later
#include "platform/RegularFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "testing/TempFolder.h"

namespace {

using namespace Halvo::Platform;
namespace fs = std::filesystem;

class RegularFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "folder");
    std::ofstream(dir_ / "file") << "content\n";
    ::mkfifo((dir_ / "fifo").c_str(), 0600);
    fs::create_symlink("loop-b", dir_ / "loop-a");
    fs::create_symlink("loop-a", dir_ / "loop-b");
    fs::create_symlink("/dev/zero", dir_ / "zero");
    fs::create_symlink("file", dir_ / "link");
  }

  const Halvo::Testing::TempFolder temp_{"regular"};
  const fs::path dir_ = temp_.Path();
};

// Whatever lies under a name the program does not control, it is refused at once: nothing
// waits for a named pipe's other end, nothing reads a device without end. (A test that
// blocks here fails by its time-out.)
TEST_F(RegularFileTest, OnlyARegularFileIsOpenedAndNothingWaits) {
  const struct {
    const char* name;
    std::string text;  // "" when refused
    std::string reason;
    bool appended;  // with create
  } cases[] = {
      {"file", "content\n", "", true},
      {"link", "content\n", "", true},
      {"fifo", "", "is a named pipe, not a regular file", false},
      {"folder", "", "is a folder, not a regular file", false},
      {"zero", "", "is a character device, not a regular file", false},
      {"loop-a", "", std::strerror(ELOOP), false},
      {"missing", "", std::strerror(ENOENT), true},
  };
  for (const auto& c : cases) {
    FileFailure failure;
    const auto text = ReadRegularFile(dir_ / c.name, 1000, &failure);
    EXPECT_EQ(text.value_or(""), c.text) << c.name;
    EXPECT_EQ(failure.Failed() ? failure.Text() : "", c.reason) << c.name;
  }
  for (const auto& c : cases) {
    EXPECT_EQ(AppendToRegularFile(dir_ / c.name, "more\n", true), c.appended) << c.name;
  }
  // Nothing went into the pipe, and the missing file was made.
  EXPECT_TRUE(fs::is_fifo(dir_ / "fifo"));
  EXPECT_TRUE(fs::is_regular_file(dir_ / "missing"));
}

TEST_F(RegularFileTest, AReadStopsAtItsBound) {
  FileFailure failure;
  EXPECT_FALSE(ReadRegularFile(dir_ / "file", 7, &failure));
  EXPECT_TRUE(failure.tooLarge);
  EXPECT_EQ(ReadRegularFile(dir_ / "file", 8).value_or(""), "content\n");
}

// A replaced file goes where a link leads, so that the link stays; a name that is something
// else is not replaced.
TEST_F(RegularFileTest, AReplacedFileGoesWhereItsLinkLeads) {
  EXPECT_EQ(ReplaceableTarget(dir_ / "link"), fs::canonical(dir_ / "file"));
  fs::create_symlink("not-yet", dir_ / "dangling");
  EXPECT_EQ(ReplaceableTarget(dir_ / "dangling"), fs::canonical(dir_) / "not-yet");
  EXPECT_EQ(ReplaceableTarget(dir_ / "missing"), fs::canonical(dir_) / "missing");
  for (const char* name : {"fifo", "folder", "zero", "loop-a"}) {
    EXPECT_FALSE(ReplaceableTarget(dir_ / name)) << name;
  }
}

}  // namespace
