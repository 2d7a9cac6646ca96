// SPDX-License-Identifier: LGPL-3.0-or-later
#include "platform/serial/PortNames.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/SettingsFile.h"
#include "testing/PtyPeer.h"
#include "testing/SerialSettings.h"

namespace Halvo::Communication {
namespace {

// Terminals that are only named and listed: their lines stay as the system makes them.
constexpr auto kAsMade = Platform::PseudoTerminal::Line::AsMade;

// Each block maps a run of numbers onto one node family: ttyS0–31 are 1–32, ttyUSB0–31 are 33–64,
// ttyACM from 65, rfcomm from 97, and ttyAMA0–31 are 129–160. Numbers outside every block,
// including 0 and negatives, give an empty path.
TEST(PortNames, FixedBlocksMapNumbersToDeviceNodes) {
  const std::pair<int, const char*> table[] = {
      {1, "/dev/ttyS0"},
      {32, "/dev/ttyS31"},
      {33, "/dev/ttyUSB0"},
      {64, "/dev/ttyUSB31"},
      {65, "/dev/ttyACM0"},
      {97, "/dev/rfcomm0"},
      {129, "/dev/ttyAMA0"},
      {160, "/dev/ttyAMA31"},
      {161, ""},
      {0, ""},
      {-1, ""},
  };
  for (const auto& [number, path] : table) {
    EXPECT_EQ(path, PortNames::BlockPathOf(number)) << number;
    // The reverse mapping is checked only for numbers that have a node, since an empty path has no
    // number.
    if (*path != '\0') {
      EXPECT_EQ(number, PortNames::BlockNumberOf(path)) << path;
    }
  }
  // Each of these gets 0: an index past the end of its block, a missing or partly numeric index,
  // an unknown prefix, a relative path and a negative index.
  for (const char* path : {"/dev/ttyUSB32", "/dev/ttyUSB", "/dev/ttyUSB1x", "/dev/ttySAC0",
                           "/dev/pts/3", "ttyS0", "/dev/ttyS-1"}) {
    EXPECT_EQ(0, PortNames::BlockNumberOf(path)) << path;
  }
}

class PortNamesWithSettings : public ::testing::Test {
 protected:
  Testing::TempSettings settings;
  PortNames names{settings.path()};
};

// A settings entry takes precedence over the block for its number, and it can reach numbers beyond
// every block, such as 200. A block node whose number was taken by an entry gets no number back.
TEST_F(PortNamesWithSettings, EntriesDecideBeforeTheBlocks) {
  settings.setPortName(5, "/dev/serial/by-id/usb-unit-port0");
  settings.setPortName(200, "/dev/pts/7");
  EXPECT_EQ("/dev/serial/by-id/usb-unit-port0", names.PathOf(5));
  EXPECT_EQ("/dev/ttyS5", names.PathOf(6));
  EXPECT_EQ("/dev/pts/7", names.PathOf(200));
  EXPECT_EQ(200, names.NumberOf("/dev/pts/7"));
  EXPECT_EQ(0, names.NumberOf("/dev/pts/8"));
  // COM5 now names another node, so /dev/ttyS4 has no number any more.
  EXPECT_EQ(0, names.NumberOf("/dev/ttyS4"));
  EXPECT_EQ(6, names.NumberOf("/dev/ttyS5"));
}

// Resolve accepts both "\\.\COMn" and "COMn", and passes an absolute path through as it is. A
// missing, zero or trailing-garbage number, or another device prefix, yields an empty string.
TEST_F(PortNamesWithSettings, ResolvesTheNamesThatOpenIsGiven) {
  settings.setPortName(200, "/dev/pts/7");
  EXPECT_EQ("/dev/pts/7", names.Resolve("\\\\.\\COM200"));
  EXPECT_EQ("/dev/ttyUSB0", names.Resolve("\\\\.\\COM33"));
  EXPECT_EQ("/dev/ttyUSB0", names.Resolve("COM33"));
  EXPECT_EQ("/dev/pts/9", names.Resolve("/dev/pts/9"));
  for (const char* bad : {"", "COM", "\\\\.\\COM", "\\\\.\\COM0", "\\\\.\\COM33x", "LPT1"}) {
    EXPECT_EQ("", names.Resolve(bad)) << bad;
  }
}

// Only keys of the form COM followed by a positive number, with a non-empty value, become entries.
// COM7 with an empty value falls back to its block node, /dev/ttyS6.
TEST_F(PortNamesWithSettings, IgnoresEntriesThatNameNoPort) {
  Platform::SettingsFile file(settings.path());
  file.WriteString(PortNames::kSection, "COMx", "/dev/pts/1");
  file.WriteString(PortNames::kSection, "COM0", "/dev/pts/2");
  file.WriteString(PortNames::kSection, "Modem", "/dev/pts/3");
  file.WriteString(PortNames::kSection, "COM7", "");
  file.WriteString(PortNames::kSection, "COM8", "/dev/pts/4");
  const auto entries = names.Entries();
  ASSERT_EQ(1u, entries.size());
  EXPECT_EQ(8, entries[0].number);
  EXPECT_EQ("/dev/ttyS6", names.PathOf(7));
}

// NumberOf follows links, so both the link named in the settings and the terminal it points to map
// to 210.
TEST_F(PortNamesWithSettings, LinksLeadToTheSameNumber) {
  Testing::PtyPeer terminal{kAsMade};
  const std::string link = settings.folder() + "/by-id-unit";
  std::filesystem::create_symlink(terminal.Path(), link);
  settings.setPortName(210, link);
  EXPECT_EQ(210, names.NumberOf(terminal.Path()));
  EXPECT_EQ(210, names.NumberOf(link));
}

// Without a settings file the blocks still apply: 67 is the third ttyACM (65 + 2), and rfcomm3 is
// 97 + 3 = 100.
TEST(PortNamesMissingFile, OnlyTheBlocksRemain) {
  PortNames names("/nonexistent/folder/trailmill.ini");
  EXPECT_TRUE(names.Entries().empty());
  EXPECT_EQ("/dev/ttyACM2", names.PathOf(67));
  EXPECT_EQ(100, names.NumberOf("/dev/rfcomm3"));
  EXPECT_TRUE(PortNames::IsBluetoothNode("/dev/rfcomm3"));
  EXPECT_FALSE(PortNames::IsBluetoothNode("/dev/ttyUSB0"));
}

}  // namespace
}  // namespace Halvo::Communication
