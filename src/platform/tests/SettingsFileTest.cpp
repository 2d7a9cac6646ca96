#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/SettingsFile.h"

namespace {

using Halvo::Platform::SettingsFile;
namespace fs = std::filesystem;

class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ("settings-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = dir_ / "trailmill.ini";
  }
  void TearDown() override { fs::remove_all(dir_); }

  void WriteRaw(const std::string& text) { std::ofstream(path_) << text; }
  std::string ReadRaw() {
    std::ifstream in(path_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_;
  fs::path path_;
};

TEST_F(SettingsFileTest, MissingFileGivesDefaultsAndCreatesNothing) {
  SettingsFile settings(path_);
  EXPECT_EQ(settings.ReadInteger("Port Settings", "ForcePortNr", -1), -1);
  EXPECT_EQ(settings.ReadString("GUI Settings", "Name", "x"), "x");
  EXPECT_TRUE(settings.ReadBool("GUI Settings", "StayOnTop", true));
  EXPECT_TRUE(settings.ReadKeys("Port Names").empty());
  EXPECT_FALSE(fs::exists(path_));
}

TEST_F(SettingsFileTest, WritesAreKeyEqualsValueAndReadBack) {
  SettingsFile settings(path_);
  ASSERT_TRUE(settings.WriteInteger("Port Settings", "LastGoodPort", 33));
  ASSERT_TRUE(settings.WriteBool("GUI Settings", "StayOnTop", false));
  ASSERT_TRUE(settings.WriteString("Port Names", "COM200", "/dev/pts/7"));
  EXPECT_EQ(settings.ReadInteger("Port Settings", "LastGoodPort", 0), 33);
  EXPECT_FALSE(settings.ReadBool("GUI Settings", "StayOnTop", true));
  EXPECT_EQ(settings.ReadKeys("Port Names"), std::vector<std::string>{"COM200"});
  const std::string text = ReadRaw();
  EXPECT_NE(text.find("[Port Settings]"), std::string::npos);
  EXPECT_NE(text.find("LastGoodPort=33\n"), std::string::npos) << text;
  EXPECT_NE(text.find("StayOnTop=0\n"), std::string::npos) << text;
  ASSERT_TRUE(settings.DeleteKey("Port Settings", "LastGoodPort"));
  EXPECT_FALSE(settings.KeyExists("Port Settings", "LastGoodPort"));
}

TEST_F(SettingsFileTest, UnreadableValuesGiveTheDefault) {
  WriteRaw(
      "[Port Settings]\nForcePortNr=abc\nLastGoodPort= 12 \nDelay=12x\nHuge=99999999999\n"
      "Neg=-3\n[GUI Settings]\nStayOnTop=2\n");
  SettingsFile settings(path_);
  EXPECT_EQ(settings.ReadInteger("Port Settings", "ForcePortNr", -1), -1);
  EXPECT_EQ(settings.ReadInteger("Port Settings", "LastGoodPort", 0), 12);
  EXPECT_EQ(settings.ReadInteger("Port Settings", "Delay", 100), 100);
  EXPECT_EQ(settings.ReadInteger("Port Settings", "Huge", 7), 7);
  EXPECT_EQ(settings.ReadInteger("Port Settings", "Neg", 0), -3);
  EXPECT_TRUE(settings.ReadBool("GUI Settings", "StayOnTop", false));  // nonzero is true
}

TEST_F(SettingsFileTest, GarbageFileStillReadsDefaultsAndAcceptsWrites) {
  WriteRaw(std::string("\x00\xff\xfe garbage\n[[[\n=\n", 18));
  SettingsFile settings(path_);
  EXPECT_EQ(settings.ReadInteger("Port Settings", "ForcePortNr", -1), -1);
  ASSERT_TRUE(settings.WriteInteger("Port Settings", "ForcePortNr", 5));
  EXPECT_EQ(settings.ReadInteger("Port Settings", "ForcePortNr", -1), 5);
}

TEST_F(SettingsFileTest, ZeroBytesHideNoSettingBehindThem) {
  static constexpr char kText[] =
      "[Port Settings]\nA=1\0\0\0\nForcePortNr=5\n[Port Names]\nCOM200=/x\n";
  WriteRaw(std::string(kText, sizeof kText - 1));
  SettingsFile settings(path_);
  EXPECT_EQ(settings.ReadInteger("Port Settings", "A", 0), 1);
  EXPECT_EQ(settings.ReadInteger("Port Settings", "ForcePortNr", -1), 5);
  ASSERT_TRUE(settings.WriteInteger("Port Settings", "LastGoodPort", 7));
  EXPECT_EQ(settings.ReadString("Port Names", "COM200", ""), "/x");
  EXPECT_EQ(settings.ReadInteger("Port Settings", "ForcePortNr", -1), 5);
}

TEST_F(SettingsFileTest, WriteToUnwritableFolderFails) {
  SettingsFile settings(dir_ / "missing-folder" / "x.ini");
  EXPECT_FALSE(settings.WriteInteger("A", "B", 1));
}

// Writers of different keys (threads here, processes below) must never lose each other's keys.
void WriteKeys(const fs::path& path, const std::string& prefix, int count) {
  SettingsFile settings(path);
  for (int i = 0; i < count; ++i) {
    settings.WriteInteger("Keys", prefix + std::to_string(i), i);
  }
}

void ExpectAllKeys(const fs::path& path, const std::vector<std::string>& prefixes, int count) {
  SettingsFile settings(path);
  for (const std::string& prefix : prefixes) {
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(settings.ReadInteger("Keys", prefix + std::to_string(i), -1), i) << prefix << i;
    }
  }
}

TEST_F(SettingsFileTest, ConcurrentThreadsLoseNoKey) {
  std::thread a(WriteKeys, path_, "a", 150);
  std::thread b(WriteKeys, path_, "b", 150);
  a.join();
  b.join();
  ExpectAllKeys(path_, {"a", "b"}, 150);
}

TEST_F(SettingsFileTest, ConcurrentProcessesLoseNoKey) {
  std::vector<pid_t> children;
  for (const char* prefix : {"p", "q"}) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      WriteKeys(path_, prefix, 150);
      ::_exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  ExpectAllKeys(path_, {"p", "q"}, 150);
  // No temporary file is left behind.
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_)) {
    ++files;
  }
  EXPECT_EQ(files, 1);
}

}  // namespace
