// SPDX-License-Identifier: LGPL-3.0-or-later
// Search, identification, settings and versions through the loaded library.
// Fields of the packed records are read as values (unary +): a reference to one may be misaligned.
#include <dlfcn.h>

#include <filesystem>
#include <fstream>

#include "Version.h"
#include "device/commands/MemoryMap.h"
#include "device/library/tests/LibraryFixture.h"

// The serial text is each serial byte in decimal, two digits at least, and a zero.
static_assert(3 * R7Memory::kSerialNumberSize + 1 <= R7_SERIAL_SIZE);

namespace R7Testing {
namespace {

TEST_F(LibraryTest, OnlyTheFifteenFunctionsAreExported) {
  EXPECT_EQ(lib.Error(), "");
  // Everything linked in stays inside: the library's own classes and the toolkit.
  for (const char* hidden : {"_ZN10TR7Library8InstanceEv", "_ZNK10TR7Library5TraceEPKcz",
                             "_ZN11TSerialPortC1Ev", "_ZN9TR7DeviceC1EP11TSerialPort"}) {
    EXPECT_EQ(::dlsym(lib.Handle(), hidden), nullptr) << hidden;
  }
}

TEST_F(LibraryTest, IdentifiesTheUnit) {
  int model = 0;
  char serial[20] = {};
  ASSERT_EQ(lib.GetIdentification(&model, serial), 0);
  EXPECT_EQ(model, 93);
  EXPECT_STREQ(serial, "05180099");
}

TEST_F(LibraryTest, ModelBytesAreSignedAndSerialGroupsGrow) {
  struct Case {
    std::uint8_t model;
    int result;
    int expected;
  };
  // 0xFF reads as -1, which names no model: the unit is not identified.
  for (const Case c :
       {Case{0x5D, 0, 93}, Case{0x80, 0, -128}, Case{0xA0, 0, -96}, Case{0xFF, -1, 7}}) {
    SetUnitByte(23, c.model);
    int model = 7;
    char serial[20] = {};
    ASSERT_EQ(lib.GetIdentification(&model, serial), c.result) << "model byte " << int{c.model};
    EXPECT_EQ(model, c.expected);
  }
  SetUnitByte(23, 0x5D);
  SetUnitByte(104, 100);
  SetUnitByte(107, 0);
  int model = 0;
  char serial[20] = {};
  ASSERT_EQ(lib.GetIdentification(&model, serial), 0);
  EXPECT_STREQ(serial, "100180000");
  EXPECT_EQ(lib.GetIdentification(nullptr, serial), -1);
}

TEST_F(LibraryTest, ASecondSearchKeepsThePortWhereTheUnitAnswers) {
  ASSERT_EQ(lib.SearchOnPorts(), kUnitPort);
  // Were the second search to scan, the forced port (which names no device) would fail it.
  ForcePort(kMissingPort);
  EXPECT_EQ(lib.SearchOnPorts(), kUnitPort);
  lib.ClosePort();
  EXPECT_EQ(lib.SearchOnPorts(), -1);
}

TEST_F(LibraryTest, SearchOnOnePort) {
  EXPECT_EQ(lib.SearchOnPort(kMissingPort), -1);
  EXPECT_EQ(lib.SearchOnPort(kUnitPort), 0);
  EXPECT_EQ(lib.GetTrackCount(), 3);
}

TEST_F(LibraryTest, ACallWithThePortClosedSearchesFirst) {
  EXPECT_EQ(lib.GetTrackCount(), 3);
  lib.ClosePort();
  ForcePort(kMissingPort);
  StartTrace();
  EXPECT_EQ(lib.GetTrackCount(), -1);
  EXPECT_NE(ReadTrace().find("\nError InitConnection: Failed connect to device"),
            std::string::npos);
}

TEST_F(LibraryTest, ReadsTheSettings) {
  SetUnitByte(78, 0xFA);
  r7_settings settings{};
  ASSERT_EQ(lib.GetSettings(&settings), 0);
  EXPECT_EQ(+settings.Setting6, 0x11);
  EXPECT_EQ(+settings.UtcOffsetQuarters, -6);
  EXPECT_EQ(+settings.Setting16, -16);
  EXPECT_EQ(lib.GetSettings(nullptr), -1);
}

TEST_F(LibraryTest, VersionOfTheLibraryFileAndOfFilesWithout) {
  int major = -1, minor = -1, release = -1;
  EXPECT_EQ(lib.GetLibVersion(lib.Path().c_str(), &major, &minor, &release), 0);
  EXPECT_EQ(major, TRAILMILL_VERSION_MAJOR);
  EXPECT_EQ(minor, TRAILMILL_VERSION_MINOR);
  EXPECT_EQ(release, TRAILMILL_VERSION_PATCH);

  const auto plain = std::filesystem::temp_directory_path() / "r7-version-test.txt";
  std::ofstream(plain) << "no version here";
  EXPECT_EQ(lib.GetLibVersion(plain.c_str(), &major, &minor, &release), 0);
  EXPECT_EQ(major, 0);
  EXPECT_EQ(minor, 0);
  EXPECT_EQ(release, 0);
  std::filesystem::remove(plain);
  EXPECT_EQ(lib.GetLibVersion(nullptr, nullptr, nullptr, nullptr), 0);
}

}  // namespace
}  // namespace R7Testing
