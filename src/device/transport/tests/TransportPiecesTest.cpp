// SPDX-License-Identifier: LGPL-3.0-or-later
// The transport's building blocks without a line: dump lines, request layouts, device
// profiles, iTalk error texts, the package assembler and the port-settings keys.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "device/transport/ByteDump.h"
#include "device/transport/CspRequest.h"
#include "device/transport/DeviceProfile.h"
#include "device/transport/DeviceSearch.h"
#include "device/transport/ITalkAssembler.h"
#include "device/transport/ITalkErrors.h"
#include "device/transport/PortSettings.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each byte becomes one line of index, shown character, hex and decimal. Only printable ASCII such
// as 'A' and '~' shows in the character column; control bytes and 0xFF leave it blank.
TEST(ByteDump, FormatsIndexCharacterHexAndDecimal) {
  const Bytes bytes{0x41, 0x00, 0x0A, 0xFF, 0x7E, 0x1B};
  const std::vector<std::string> lines = DumpLines(bytes.data(), bytes.size());
  // The index is right-aligned to five places and the character to five, so the " : " separators
  // line up for indices below 100000.
  const std::vector<std::string> expected{
      "---Start---",
      "    0 :     A : 0x41 : d65",
      "    1 :       : 0x00 : d0",
      "    2 :       : 0x0A : d10",  // a line break never reaches the log
      "    3 :       : 0xFF : d255",
      "    4 :     ~ : 0x7E : d126",
      "    5 :       : 0x1B : d27",  // nor a terminal escape
      "---End---",
  };
  EXPECT_EQ(lines, expected);
}

TEST(ByteDump, EmptyDumpHasItsFrameOnly) {
  // A null pointer with zero length is accepted and yields just the start and end markers.
  EXPECT_EQ(DumpLines(nullptr, 0), (std::vector<std::string>{"---Start---", "---End---"}));
  // A five-digit index fills its column exactly; '7' is byte 0x37, decimal 55.
  EXPECT_EQ(DumpLine(12345, '7'), "12345 :     7 : 0x37 : d55");
}

// Addresses above 0xFFFF take four bytes, others two. The expected bytes show that the high 16-bit
// half always goes low byte first and msbFirst orders only the low half: 0xAABBCCDD gives BB AA,
// then CC DD with msbFirst or DD CC without.
TEST(CspRequest, AddressBytesByOrderAndSize) {
  struct Case {
    std::uint32_t address;
    bool msbFirst;
    Bytes expected;
  };
  const Case cases[] = {
      {0x12345, true, {0x01, 0x00, 0x23, 0x45}},
      {0x12345, false, {0x01, 0x00, 0x45, 0x23}},
      {0x1234, true, {0x12, 0x34}},
      {0x1234, false, {0x34, 0x12}},
      {0, false, {0x00, 0x00}},
      {0xFFFF, true, {0xFF, 0xFF}},
      {0x10000, true, {0x01, 0x00, 0x00, 0x00}},
      {0xAABBCCDD, true, {0xBB, 0xAA, 0xCC, 0xDD}},
      {0xAABBCCDD, false, {0xBB, 0xAA, 0xDD, 0xCC}},
      // Only the top byte set: still four bytes, not cut to 00 00.
      {0x01000000, true, {0x00, 0x01, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    // The streamed address and flag are printed only when the check fails, to name the failing
    // case.
    EXPECT_EQ(CspRequest::AddressBytes(c.address, c.msbFirst), c.expected)
        << std::hex << c.address << " msbFirst " << c.msbFirst;
  }
}

// ChunkSize is the smaller of limit and remaining, capped at 255 and never below 1: 1000 and 300
// give 255, and a limit of 0 or -3 gives 1.
TEST(CspRequest, ChunkSizeStaysWithinTheCountByte) {
  struct Case {
    int limit;
    int remaining;
    int expected;
  };
  const Case cases[] = {
      {100, 150, 100},  {100, 50, 50},    {100, 100, 100},
      {1000, 150, 150}, {1000, 300, 255},  // the count travels in one byte
      {0, 5, 1},                           // a zero limit must not loop forever
      {-3, 5, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CspRequest::ChunkSize(c.limit, c.remaining), c.expected)
        << c.limit << " " << c.remaining;
  }
}

TEST(CspRequest, ReadPlans) {
  // Plain 16- and 32-bit reads.
  CspRequest::ReadChunk plan = CspRequest::PlanRead(0x0100, 100, false, false);
  EXPECT_EQ(plan.command, 0x05);
  EXPECT_EQ(plan.parameter, (Bytes{0x00, 0x01, 100}));
  EXPECT_EQ(plan.skip + plan.extra, 0);

  // An address above 0xFFFF switches to command 21 (0x15) and the four-byte form from
  // AddressBytes, with the count 7 after it.
  plan = CspRequest::PlanRead(0x12345, 7, true, false);
  EXPECT_EQ(plan.command, 21);
  EXPECT_EQ(plan.parameter, (Bytes{0x01, 0x00, 0x23, 0x45, 7}));

  // Half duplex, short read high in memory: ten bytes early, ten dropped.
  plan = CspRequest::PlanRead(30000, 4, false, true);
  EXPECT_EQ(plan.parameter, (Bytes{0x26, 0x75, 14}));  // 29990 = 0x7526
  EXPECT_EQ(plan.skip, 10);
  EXPECT_EQ(plan.extra, 10);

  // Low in memory the dummy bytes come after the wanted ones.
  plan = CspRequest::PlanRead(20000, 4, false, true);
  EXPECT_EQ(plan.parameter, (Bytes{0x20, 0x4E, 14}));  // 20000 = 0x4E20
  EXPECT_EQ(plan.skip, 0);
  EXPECT_EQ(plan.extra, 10);

  // Ten bytes or more need no dummies.
  plan = CspRequest::PlanRead(30000, 10, false, true);
  EXPECT_EQ(plan.parameter, (Bytes{0x30, 0x75, 10}));
  EXPECT_EQ(plan.skip + plan.extra, 0);
}

TEST(CspRequest, WritePlans) {
  const Bytes data{0xAA, 0xBB, 0xCC};
  // The write parameter is the address bytes (0x0010 as 10 00 without msbFirst), then the count,
  // then the data; addressLength tells how many leading bytes are address.
  CspRequest::WriteChunk plan = CspRequest::PlanWrite(0x0010, data.data(), 3, false);
  EXPECT_EQ(plan.command, 0x06);
  EXPECT_EQ(plan.addressLength, 2);
  EXPECT_EQ(plan.parameter, (Bytes{0x10, 0x00, 3, 0xAA, 0xBB, 0xCC}));

  // Above 0xFFFF the command becomes 0x16 with four address bytes, and only the first two data
  // bytes are copied for a count of 2.
  plan = CspRequest::PlanWrite(0x12345, data.data(), 2, true);
  EXPECT_EQ(plan.command, 0x16);
  EXPECT_EQ(plan.addressLength, 4);
  EXPECT_EQ(plan.parameter, (Bytes{0x01, 0x00, 0x23, 0x45, 2, 0xAA, 0xBB}));
}

// Each row fixes one type/model pair's profile. The row with model -5 shows that a negative model
// still finds a profile, and the nullopt row shows that a profile may leave the data-part checksum
// unset.
TEST(DeviceProfile, TableRows) {
  struct Case {
    int type;
    int model;
    bool known;
    int mode;
    int baud;
    int parity;
    bool halfDuplex;
    bool msbFirst;
    std::optional<bool> dataPartChecksum;
    int maxRead;
    int maxWrite;
    int timeout;
  };
  const Case cases[] = {
      {0, 7, true, 1, 9600, 0, false, false, true, 100, 100, 3000},
      {2, -5, true, 1, 9600, 0, false, false, true, 100, 100, 3000},
      {1, 8, true, 1, 115200, 0, false, true, false, 200, 100, 3000},
      {2, 9, true, 1, 115200, 0, false, true, false, 200, 100, 3000},
      {2, 91, true, 2, 115200, 0, false, true, false, 100, 100, 3000},
      {0, 96, true, 2, 115200, 0, false, true, false, 100, 100, 3000},
      {3, 3, true, 1, 9600, 0, true, true, false, 100, 100, 3000},
      {3, 15, true, 1, 9600, 0, true, true, false, 100, 100, 3000},
      {4, 100, true, 3, 2400, 2, false, false, std::nullopt, 50, 50, 1000},
  };
  for (const Case& c : cases) {
    const std::optional<DeviceProfile> p = FindDeviceProfile(c.type, c.model);
    // ASSERT ends this test at the first missing profile, before the dereferences below touch an
    // empty optional.
    ASSERT_TRUE(p.has_value()) << c.type << "/" << c.model;
    EXPECT_EQ(p->mode, c.mode) << c.type << "/" << c.model;
    EXPECT_EQ(p->baudRate, c.baud) << c.type << "/" << c.model;
    EXPECT_EQ(p->parity, c.parity);
    EXPECT_EQ(p->halfDuplex, c.halfDuplex);
    EXPECT_EQ(p->addressMsbFirst, c.msbFirst);
    EXPECT_EQ(p->dataPartChecksum, c.dataPartChecksum);
    EXPECT_EQ(p->maxRead, c.maxRead);
    EXPECT_EQ(p->maxWrite, c.maxWrite);
    EXPECT_EQ(p->responseTimeoutMs, c.timeout);
  }
  // These pairs must yield no profile, and several sit next to known ones: 2/91 and 4/100 are
  // found, while 2/90, 2/97 and 4/99 are not.
  for (const auto& [type, model] :
       {std::pair{2, 14}, {2, 90}, {2, 97}, {3, 6}, {3, 16}, {4, 99}, {5, 91}, {-1, 1}}) {
    EXPECT_FALSE(FindDeviceProfile(type, model).has_value()) << type << "/" << model;
  }
}

TEST(ITalkErrors, TextsByCode) {
  // The full text puts the code, in upper-case hex with four digits, in parentheses before the
  // reason.
  EXPECT_EQ(ITalkErrorText(0x8029), "An iTalk error has occured: (0x8029) Log not found");
  EXPECT_EQ(ITalkErrorText(0x803A), "An iTalk error has occured: (0x803A) Invalid block");
  EXPECT_EQ(ITalkErrorText(0x8099), "An iTalk error has occured: (0x8099) Unknown is busy");
  EXPECT_STREQ(ITalkErrorReason(0x8011), "Unknown command");
  EXPECT_STREQ(ITalkErrorReason(0x802A), "Error log full");
  EXPECT_STREQ(ITalkErrorReason(0x8031), "Flash unsuccessful");
  EXPECT_STREQ(ITalkErrorReason(0x803F), "Media not consistent");
  EXPECT_STREQ(ITalkErrorReason(0x8030), "Unknown is busy");
}

// A valid answer package: command 0x47, id -7, data 01 02 03 (padded to four bytes).
Bytes AnswerPackage() {
  iTalkFrame frame;
  const Bytes data{1, 2, 3};
  // Command() later reads 0x47, the low byte of 0x0347.
  EXPECT_TRUE(frame.SetITalkData(-7, 0x0347, 0x020C, 0x0107, data.data(), 3));
  Bytes package;
  // GetPackage fills package with the complete framed bytes that the assembler tests feed back in.
  EXPECT_TRUE(frame.GetPackage(package));
  return package;
}

// Feeds bytes one at a time; returns at which byte (1-based) a package completed, or 0.
std::size_t Feed(ITalkAssembler& assembler, const Bytes& bytes, iTalkFrame& frame) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Feeding stops at the first completed package, so later bytes are never handed to the
    // assembler.
    if (assembler.Add(bytes[i], frame)) {
      return i + 1;
    }
  }
  return 0;
}

TEST(ITalkAssembler, FindsThePackageAfterNoiseAndStrayMarks) {
  const Bytes package = AnswerPackage();
  struct Case {
    const char* name;
    Bytes noise;
  };
  // Each case puts noise before one valid package. The last case opens with the '<' and '*' marks
  // and a zeroed header, so the assembler must drop a false start and resynchronise.
  const Case cases[] = {
      {"none", {}},
      {"plain noise", {0x00, 0x55, 0xFF}},
      {"stray start mark", {'<', 0x11, 0x22}},
      {"stray marks with a header that promises nothing",
       {'<', '*', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    ITalkAssembler assembler;
    iTalkFrame frame;
    Bytes line = c.noise;
    line.insert(line.end(), package.begin(), package.end());
    // Completing on exactly the last byte shows the package was recognised neither early nor late.
    EXPECT_EQ(Feed(assembler, line, frame), line.size()) << c.name;
    // Skipped equals the noise length, so none of the package's own bytes were thrown away.
    EXPECT_EQ(assembler.Skipped(), c.noise.size()) << c.name;
    EXPECT_EQ(frame.PackageID(), -7) << c.name;
    EXPECT_EQ(frame.Command(), 0x47) << c.name;
  }
}

TEST(ITalkAssembler, CorruptPackageNeverCompletesAndNoiseIsBounded) {
  Bytes package = AnswerPackage();
  package[23] ^= 0x01;  // a data byte: the checksum no longer matches
  ITalkAssembler assembler;
  iTalkFrame frame;
  // One flipped data byte breaks the checksum, so no byte of the package completes a frame.
  EXPECT_EQ(Feed(assembler, package, frame), 0u);

  // Clear starts the second part from an empty state, so the skip count below covers only the
  // noise fed after it.
  assembler.Clear();
  const Bytes noise(3 * ITalkAssembler::kKeptNoise, 0x55);
  EXPECT_EQ(Feed(assembler, noise, frame), 0u);
  EXPECT_EQ(assembler.Received(), noise.size());
  // Received counts every byte, but the buffer keeps at most kKeptNoise + 1 of them, so endless
  // noise cannot grow it.
  EXPECT_LE(assembler.Bytes().size(), ITalkAssembler::kKeptNoise + 1);
  const Bytes good = AnswerPackage();
  EXPECT_EQ(Feed(assembler, good, frame), good.size());
  // Noise dropped from the buffer still counts as skipped: all 3 * kKeptNoise bytes.
  EXPECT_EQ(assembler.Skipped(), noise.size());
}

TEST(DeviceSearch, PortNumberOfListEntries) {
  // A leading "COM" is optional and text after the digits is ignored. No digits, a minus sign or a
  // number too large for the result gives -1.
  EXPECT_EQ(PortNumberOfEntry("COM3"), 3);
  EXPECT_EQ(PortNumberOfEntry("COM12 (busy)"), 12);
  EXPECT_EQ(PortNumberOfEntry("201"), 201);
  EXPECT_EQ(PortNumberOfEntry("COM"), -1);
  EXPECT_EQ(PortNumberOfEntry("COM-4"), -1);
  EXPECT_EQ(PortNumberOfEntry("COM99999999999"), -1);
}

class PortSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test runs in separate processes from sharing one file.
    m_file = std::filesystem::temp_directory_path() /
             ("transport-port-settings-" + std::to_string(::getpid()) + ".ini");
    // Removing any leftover file makes each test start with no file at all.
    std::filesystem::remove(m_file);
  }
  void TearDown() override { std::filesystem::remove(m_file); }
  // The stream is a temporary, so it is closed and flushed before the test goes on to read the
  // file.
  void WriteFile(const std::string& text) { std::ofstream(m_file) << text; }
  std::string ReadFile() {
    std::ifstream in(m_file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path m_file;
};

TEST_F(PortSettingsTest, MissingFileGivesDefaultsAndWritesThemBack) {
  // A missing file gives -1 for both port numbers and 100, 100 and 500 ms for the delays.
  TPortSettings settings(m_file);
  EXPECT_EQ(settings.ForcePortNr(), -1);
  EXPECT_EQ(settings.LastGoodPort(), -1);
  const TPortSettings::Delays delays = settings.ReadDelays();
  EXPECT_EQ(delays.openDelayMs, 100);
  EXPECT_EQ(delays.readDelayMs, 100);
  EXPECT_EQ(delays.connectTimeoutMs, 500);
  // Writing the missing delays creates the file with the section and the three delay keys, but no
  // port key.
  ASSERT_TRUE(settings.WriteMissingDelays());
  const std::string text = ReadFile();
  EXPECT_NE(text.find("[Port Settings]"), std::string::npos) << text;
  EXPECT_NE(text.find("OpenDelayMS=100"), std::string::npos) << text;
  EXPECT_NE(text.find("ReadDelayMS=100"), std::string::npos) << text;
  EXPECT_NE(text.find("ConnectTimeoutMS=500"), std::string::npos) << text;
  EXPECT_EQ(text.find("LastGoodPort"), std::string::npos) << text;
}

TEST_F(PortSettingsTest, ReadsGivenValuesAndRefusesNegativePauses) {
  WriteFile(
      "[Port Settings]\nForcePortNr=7\nLastGoodPort=33\nOpenDelayMS=-5\nReadDelayMS=20\n"
      "ConnectTimeoutMS=abc\n[GUI Settings]\nStayOnTop=1\n");
  TPortSettings settings(m_file);
  EXPECT_EQ(settings.ForcePortNr(), 7);
  EXPECT_EQ(settings.LastGoodPort(), 33);
  const TPortSettings::Delays delays = settings.ReadDelays();
  EXPECT_EQ(delays.openDelayMs, 100);
  EXPECT_EQ(delays.readDelayMs, 20);
  EXPECT_EQ(delays.connectTimeoutMs, 500);
  ASSERT_TRUE(settings.WriteLastGoodPort(34));
  // A fresh reader sees 34, so the write reached the file.
  EXPECT_EQ(TPortSettings(m_file).LastGoodPort(), 34);
  // The write-back of an attempt leaves the user's own values, refused or not.
  ASSERT_TRUE(settings.WriteMissingDelays());
  const std::string text = ReadFile();
  for (const char* kept :
       {"StayOnTop=1", "OpenDelayMS=-5", "ReadDelayMS=20", "ConnectTimeoutMS=abc"}) {
    EXPECT_NE(text.find(kept), std::string::npos) << kept << " in\n" << text;
  }
}

}  // namespace

// Accepted pauses run from 0 to 10000 ms inclusive. Anything above that, negative, not a number or
// empty reads as the default 100.
TEST(PortSettings, DelaysOutsideReasonReadAsTheirDefaults) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("port-settings-" + std::to_string(::getpid()) + ".ini");
  const struct {
    const char* text;
    int expected;
  } cases[] = {
      {"250", 250},        {"0", 0},    {"10000", 10000}, {"10001", 100},
      {"2000000000", 100}, {"-5", 100}, {"abc", 100},     {"", 100},
  };
  for (const auto& c : cases) {
    {
      // trunc rewrites the file for each case, so no earlier value lingers.
      std::ofstream out(file, std::ios::trunc);
      out << "[Port Settings]\nOpenDelayMS=" << c.text << "\n";
    }
    EXPECT_EQ(TPortSettings(file).ReadDelays().openDelayMs, c.expected) << c.text;
  }
  std::filesystem::remove(file);
}
