// SPDX-License-Identifier: LGPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/SettingsFile.h"
#include "testing/TempFolder.h"

namespace {

using Halvo::Platform::SettingsFile;
namespace fs = std::filesystem;

// Fixture for the settings file tests: each test gets its own temporary folder, and path_ names a
// file the fixture does not create, so every test decides what lies there; WriteRaw and ReadRaw
// put bytes in and take them out without going through SettingsFile.
class SettingsFileTest : public ::testing::Test {
 protected:
  // The temporary stream is closed at the end of the statement, so the bytes are on disk before
  // the next line builds a SettingsFile; a std::string argument keeps any zero bytes it holds.
  void WriteRaw(const std::string& text) { std::ofstream(path_) << text; }
  std::string ReadRaw() {
    std::ifstream in(path_);
    // istreambuf_iterator skips no whitespace, so zero bytes, carriage returns and UTF-16 bytes
    // come back as they are; a missing file gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  const Halvo::Testing::TempFolder temp_{"settings"};
  const fs::path dir_ = temp_.Path();
  const fs::path path_ = dir_ / "trailmill.ini";
};

TEST_F(SettingsFileTest, MissingFileGivesDefaultsAndCreatesNothing) {
  SettingsFile settings(path_);
  EXPECT_EQ(settings.ReadInteger("Port Settings", "ForcePortNr", -1), -1);
  EXPECT_EQ(settings.ReadString("GUI Settings", "Name", "x"), "x");
  EXPECT_TRUE(settings.ReadBool("GUI Settings", "StayOnTop", true));
  EXPECT_TRUE(settings.ReadKeys("Port Names").empty());
  // Reading alone must not create the file; only a write may.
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
  // The raw form has no spaces around '=', and a false bool is written as 0.
  EXPECT_NE(text.find("LastGoodPort=33\n"), std::string::npos) << text;
  EXPECT_NE(text.find("StayOnTop=0\n"), std::string::npos) << text;
  // DeleteKey must leave KeyExists false afterwards.
  ASSERT_TRUE(settings.DeleteKey("Port Settings", "LastGoodPort"));
  EXPECT_FALSE(settings.KeyExists("Port Settings", "LastGoodPort"));
}

// Each value tests one parsing rule: letters give the default, blanks around a number are trimmed,
// trailing junk ("12x") gives the default, an out-of-range number gives the default, and a minus
// sign is accepted.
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
  // The length 18 is given because the text starts with a zero byte, which a plain C string would
  // end at.
  WriteRaw(std::string("\x00\xff\xfe garbage\n[[[\n=\n", 18));
  SettingsFile settings(path_);
  EXPECT_EQ(settings.ReadInteger("Port Settings", "ForcePortNr", -1), -1);
  ASSERT_TRUE(settings.WriteInteger("Port Settings", "ForcePortNr", 5));
  EXPECT_EQ(settings.ReadInteger("Port Settings", "ForcePortNr", -1), 5);
}

// A line the writer keeps but the parser would read past: what is written still reads back.
TEST_F(SettingsFileTest, ABrokenSectionLineNeitherHidesNorSwallowsAWrite) {
  // Each text is written fresh before its own SettingsFile is made: a lone "[", a carriage return
  // with no newline then "[", an unclosed section name, and a section line holding only blanks.
  for (const char* text : {"[\n", "z\r[", "[Port Settings\nA=1\n", "[ \t\n\n"}) {
    WriteRaw(text);
    SettingsFile settings(path_);
    ASSERT_TRUE(settings.WriteInteger("Port Settings", "LastGoodPort", 42)) << text;
    EXPECT_EQ(settings.ReadInteger("Port Settings", "LastGoodPort", -1), 42) << text;
    // rfind(text, 0) is 0 only when the file still begins with the user's text, so the write may
    // only add after it.
    EXPECT_EQ(ReadRaw().rfind(text, 0), 0u) << "the user's lines stay: " << text;
  }
}

TEST_F(SettingsFileTest, ZeroBytesHideNoSettingBehindThem) {
  // The array holds zero bytes in the middle; sizeof - 1 keeps them and drops only the final
  // terminator, while a strlen-based string would stop after "A=1".
  static constexpr char kText[] =
      "[Port Settings]\nA=1\0\0\0\nForcePortNr=5\n[Port Names]\nCOM200=/x\n";
  WriteRaw(std::string(kText, sizeof kText - 1));
  SettingsFile settings(path_);
  EXPECT_EQ(settings.ReadInteger("Port Settings", "A", 0), 1);
  EXPECT_EQ(settings.ReadInteger("Port Settings", "ForcePortNr", -1), 5);
  // After a write, the keys behind the zero bytes, including a later section, must still read
  // back, so the write did not cut the file at the zeros.
  ASSERT_TRUE(settings.WriteInteger("Port Settings", "LastGoodPort", 7));
  EXPECT_EQ(settings.ReadString("Port Names", "COM200", ""), "/x");
  EXPECT_EQ(settings.ReadInteger("Port Settings", "ForcePortNr", -1), 5);
}

TEST_F(SettingsFileTest, FirstWriteMakesTheFolderUnlessAFileTakesItsPlace) {
  SettingsFile settings(dir_ / "missing-folder" / "x.ini");
  // Making a SettingsFile whose folder is missing is no problem yet; the first write creates the
  // folder.
  EXPECT_EQ(settings.Problem(), "");
  EXPECT_TRUE(settings.WriteInteger("A", "B", 1));
  EXPECT_EQ(settings.ReadInteger("A", "B", 0), 1);

  std::ofstream(dir_ / "a-file") << "x";
  // Here a regular file stands where the folder should be, so the write fails and Problem names
  // that path.
  SettingsFile blocked(dir_ / "a-file" / "x.ini");
  EXPECT_FALSE(blocked.WriteInteger("A", "B", 1));
  EXPECT_EQ(blocked.Problem(),
            "the folder of the settings file, " + (dir_ / "a-file").string() + ", is not a folder");
}

// A settings path that is no regular file reads as an empty file at once (nothing waits for a
// named pipe's writer, nothing reads /dev/zero to its end), is never written, and is named.
TEST_F(SettingsFileTest, ANameThatIsNoRegularFileReadsEmptyAndIsNeverWritten) {
  // Each case makes a different non-regular object at path_ through a captureless lambda, which
  // converts to the plain function pointer make, together with the end of the expected Problem
  // text.
  const struct {
    const char* name;
    void (*make)(const fs::path&);
    std::string problem;
  } cases[] = {
      {"named pipe", [](const fs::path& p) { ::mkfifo(p.c_str(), 0600); },
       "is a named pipe, not a regular file"},
      {"folder", [](const fs::path& p) { fs::create_directory(p); },
       "is a folder, not a regular file"},
      {"link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
       "is a character device, not a regular file"},
      {"link loop", [](const fs::path& p) { fs::create_symlink(p.filename(), p); },
       "cannot be read: Too many levels of symbolic links"},
  };
  for (const auto& c : cases) {
    // remove_all clears what the previous case left, since mkfifo, create_directory and
    // create_symlink fail when the name is taken.
    fs::remove_all(path_);
    c.make(path_);
    SettingsFile settings(path_);
    EXPECT_EQ(settings.ReadInteger("Port Settings", "ForcePortNr", -1), -1) << c.name;
    EXPECT_TRUE(settings.ReadSection("Port Names").empty()) << c.name;
    // The write is refused for each kind, so no regular file ever replaces the object.
    EXPECT_FALSE(settings.WriteInteger("Port Settings", "LastGoodPort", 3)) << c.name;
    EXPECT_EQ(settings.Problem(), "the settings file " + path_.string() + " " + c.problem)
        << c.name;
  }
  // The last case was the link loop; it is still a symlink, so the refused write did not replace
  // it.
  EXPECT_TRUE(fs::is_symlink(path_));  // the loop is left as it was
  fs::remove(path_);
  // More than 17 MiB of text; the constructor alone must report it as too large, before any read
  // or write.
  WriteRaw(std::string(1u << 20, ';') + "\n" + std::string(16u << 20, ';'));
  EXPECT_EQ(SettingsFile(path_).Problem(), "the settings file " + path_.string() + " is too large");
}

// The user's file stays theirs: a write that changes nothing leaves it untouched, a linked
// file is written where it lies, and a file saved as UTF-16 is read and stays UTF-16.
TEST_F(SettingsFileTest, WritesLeaveTheUsersFileAsTheyKeepIt) {
  const fs::path real = dir_ / "elsewhere.ini";
  std::ofstream(real) << "; my notes\n[Port Settings]\nLastGoodPort=200\nnot a setting\n";
  // The settings path is a relative link to elsewhere.ini in the same folder.
  fs::create_symlink(real.filename(), path_);
  SettingsFile settings(path_);
  struct stat before {};
  ::stat(real.c_str(), &before);
  ASSERT_TRUE(settings.WriteInteger("Port Settings", "LastGoodPort", 200));
  struct stat after {};
  ::stat(real.c_str(), &after);
  // Writing the value already there must not replace the file; a file written anew and renamed
  // into place would show a new inode.
  EXPECT_EQ(after.st_ino, before.st_ino) << "rewritten without a change";
  ASSERT_TRUE(settings.WriteInteger("Port Settings", "OpenDelayMS", 100));
  EXPECT_TRUE(fs::is_symlink(path_));
  // The new key goes after the section's last line, the unparsable line included; the link stays a
  // link and ReadRaw follows it to the real file.
  EXPECT_EQ(ReadRaw(),
            "; my notes\n[Port Settings]\nLastGoodPort=200\nnot a setting\nOpenDelayMS=100\n");

  // Removing the link lets WriteRaw create a regular file; the same settings object must then see
  // the new content.
  fs::remove(path_);
  // UTF-16LE by hand: the FF FE byte-order mark, then each ASCII byte followed by a zero byte.
  std::string utf16 = "\xFF\xFE";
  for (const char c : std::string("[Port Names]\r\nCOM200=/dev/pts/4\r\n")) {
    utf16 += c;
    utf16 += '\0';
  }
  WriteRaw(utf16);
  EXPECT_EQ(settings.ReadString("Port Names", "COM200", ""), "/dev/pts/4");
  ASSERT_TRUE(settings.WriteInteger("Port Settings", "LastGoodPort", 200));
  const std::string text = ReadRaw();
  // The first bytes match the original UTF-16 text, so the write kept both the encoding and the
  // existing lines.
  EXPECT_EQ(text.substr(0, utf16.size()), utf16);
  EXPECT_EQ(settings.ReadInteger("Port Settings", "LastGoodPort", 0), 200);
}

// Writers of different keys (threads here, processes below) must never lose each other's keys.
void WriteKeys(const fs::path& path, const std::string& prefix, int count) {
  SettingsFile settings(path);
  for (int i = 0; i < count; ++i) {
    settings.WriteInteger("Keys", prefix + std::to_string(i), i);
  }
}

// Key prefix+i must read back as i; the default -1 marks a key some writer lost.
void ExpectAllKeys(const fs::path& path, const std::vector<std::string>& prefixes, int count) {
  SettingsFile settings(path);
  for (const std::string& prefix : prefixes) {
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(settings.ReadInteger("Keys", prefix + std::to_string(i), -1), i) << prefix << i;
    }
  }
}

TEST_F(SettingsFileTest, ConcurrentThreadsLoseNoKey) {
  // The two threads write different keys into the same file through different SettingsFile
  // objects.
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
    // A failed fork stops the test at once.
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
    // Each child must have ended normally with status 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  ExpectAllKeys(path_, {"p", "q"}, 150);
  // No temporary file is left behind.
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_)) {
    ++files;
  }
  // The one entry is the settings file itself, so neither writer left any other file in the
  // folder.
  EXPECT_EQ(files, 1);
}

}  // namespace
