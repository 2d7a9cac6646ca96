// SPDX-License-Identifier: LGPL-3.0-or-later
#include "device/frames/CSPFrame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A frame with no package yields an empty vector rather than reading through null.
Bytes Package(TCSPFrame& frame) {
  const std::uint8_t* p = frame.GetCSPPackage();
  return p ? Bytes(p, p + frame.GetCSPPackageLength()) : Bytes{};
}

Bytes DataOf(const TCSPFrame& frame) {
  return frame.Data() ? Bytes(frame.Data(), frame.Data() + frame.DataLength()) : Bytes{};
}

// Returns the frame's own result: 0 for a loaded package, -1 for a refused one.
int Load(TCSPFrame& frame, const Bytes& bytes) {
  return frame.CSP_SetData(bytes.data(), static_cast<int>(bytes.size()));
}

struct BuildCase {
  const char* name;
  std::uint8_t command;
  Bytes data;
  // True selects the checksum over the data part only instead of over command, length and data.
  bool dataOnly;
  Bytes expected;
};

class CSPFrameBuild : public ::testing::TestWithParam<BuildCase> {};

TEST_P(CSPFrameBuild, BuildsTheWirePackage) {
  const BuildCase& c = GetParam();
  TCSPFrame frame;
  frame.SetDataOnlyChecksum(c.dataOnly);
  ASSERT_EQ(0, frame.SetCSPData(c.command, c.data.data(), static_cast<int>(c.data.size())));
  EXPECT_EQ(c.expected, Package(frame));
  // The checksum is the last byte of the package, and the package is the data plus four bytes:
  // command, two length bytes and checksum.
  EXPECT_EQ(c.expected.back(), frame.Checksum());
  EXPECT_EQ(static_cast<int>(c.data.size()) + 4, frame.GetCSPPackageLength());
}

// Traced by XOR: 05^00^03^12^34^10 = 0x30, while 12^34^10 alone = 0x36; empty data leaves the
// command 0x15 as the whole-package sum and 0x00 as the data-only sum.
INSTANTIATE_TEST_SUITE_P(
    Examples, CSPFrameBuild,
    ::testing::Values(BuildCase{"WholePackageChecksum",
                                0x05,
                                {0x12, 0x34, 0x10},
                                false,
                                {0x05, 0x00, 0x03, 0x12, 0x34, 0x10, 0x30}},
                      BuildCase{"DataOnlyChecksum",
                                0x05,
                                {0x12, 0x34, 0x10},
                                true,
                                {0x05, 0x00, 0x03, 0x12, 0x34, 0x10, 0x36}},
                      BuildCase{"EmptyIsTheCommand", 0x15, {}, false, {0x15, 0x00, 0x00, 0x15}},
                      BuildCase{"EmptyDataOnlyIsZero", 0x15, {}, true, {0x15, 0x00, 0x00, 0x00}}),
    [](const auto& info) { return std::string(info.param.name); });

// 300 is 0x012C, so the package carries 0x01 then 0x2C, and GetTurnedDatalength returns the two
// bytes swapped, 0x2C01.
TEST(CSPFrame, LongDataPartSendsItsLengthHighByteFirst) {
  const Bytes data(300, 0xA5);
  TCSPFrame frame;
  ASSERT_EQ(0, frame.SetCSPData(0x06, data.data(), 300));
  const Bytes package = Package(frame);
  ASSERT_EQ(304u, package.size());
  EXPECT_EQ(0x01, package[1]);
  EXPECT_EQ(0x2C, package[2]);
  EXPECT_EQ(0x2C01, frame.GetTurnedDatalength());
  // 300 equal bytes cancel out; what remains is command ^ 01 ^ 2C.
  EXPECT_EQ(0x06 ^ 0x01 ^ 0x2C, package.back());
}

// The length field holds at most 65535, so 65536 is refused, as are a negative length and null
// data with a non-zero length; the first package stays in place, and the largest length gives
// 65535 + 4 = 65539 bytes.
TEST(CSPFrame, RefusesLengthsItCannotCarry) {
  const Bytes data(70000, 1);
  TCSPFrame frame;
  ASSERT_EQ(0, frame.SetCSPData(0x05, data.data(), 2));
  const Bytes before = Package(frame);
  EXPECT_EQ(-1, frame.SetCSPData(0x06, data.data(), 65536));
  EXPECT_EQ(-1, frame.SetCSPData(0x06, data.data(), -1));
  EXPECT_EQ(-1, frame.SetCSPData(0x06, nullptr, 3));
  EXPECT_EQ(before, Package(frame));
  EXPECT_EQ(0, frame.SetCSPData(0x06, data.data(), 65535));
  EXPECT_EQ(65539, frame.GetCSPPackageLength());
}

// Round trip in both checksum modes; the data contains zero bytes so they must not end the data
// part.
TEST(CSPFrame, ParsesWhatItBuilds) {
  for (bool dataOnly : {false, true}) {
    const Bytes data = {0x00, 0x5A, 0x01, 0x5B};
    TCSPFrame out;
    out.SetDataOnlyChecksum(dataOnly);
    ASSERT_EQ(0, out.SetCSPData(0x05, data.data(), 4));
    TCSPFrame in;
    in.SetDataOnlyChecksum(dataOnly);
    ASSERT_EQ(0, Load(in, Package(out)));
    EXPECT_EQ(0x05, in.Command());
    EXPECT_EQ(4, in.DataLength());
    EXPECT_EQ(data, DataOf(in));
    EXPECT_EQ(out.Checksum(), in.Checksum());
  }
}

// A new frame checks the whole package, so the data-only checksum is refused until the option is
// set.
TEST(CSPFrame, ChecksumOptionDecidesWhichPackagesAreValid) {
  // 0x36 covers the data part only; the whole package would need 0x30.
  const Bytes dataOnlyPackage = {0x05, 0x00, 0x03, 0x12, 0x34, 0x10, 0x36};
  TCSPFrame frame;
  EXPECT_EQ(-1, Load(frame, dataOnlyPackage));
  frame.SetDataOnlyChecksum(true);
  EXPECT_EQ(0, Load(frame, dataOnlyPackage));
}

TEST(CSPFrame, InvalidPackagesLeaveTheFrameAsItWas) {
  // The checksum is the XOR of every byte before it, since the length's high byte is zero.
  const Bytes good = {0x15, 0x00, 0x02, 0xAB, 0xCD, 0x15 ^ 0x02 ^ 0xAB ^ 0xCD};
  // The parser does not skip leading bytes; each case must fail on its length, size or checksum.
  const std::vector<std::pair<const char*, Bytes>> bad = {
      {"three bytes", {0x05, 0x00, 0x00}},
      {"nothing", {}},
      {"length longer than the package", {0x05, 0x00, 0x02, 0x11, 0x05 ^ 0x02 ^ 0x11}},
      {"length shorter than the package", {0x05, 0x00, 0x00, 0x11, 0x05 ^ 0x11}},
      {"wrong checksum", {0x05, 0x00, 0x01, 0x11, 0x00}},
      {"bytes before the command", {0x00, 0x05, 0x00, 0x00, 0x05}},
  };
  TCSPFrame frame;
  ASSERT_EQ(0, Load(frame, good));
  for (const auto& [name, bytes] : bad) {
    EXPECT_EQ(-1, Load(frame, bytes)) << name;
    EXPECT_EQ(0x15, frame.Command()) << name;
    EXPECT_EQ(2, frame.DataLength()) << name;
    EXPECT_EQ(Bytes({0xAB, 0xCD}), DataOf(frame)) << name;
    EXPECT_EQ(good.back(), frame.Checksum()) << name;
  }
  // A null pointer is refused even when the count is plausible.
  EXPECT_EQ(-1, frame.CSP_SetData(nullptr, 4));
}

// An empty answer keeps the old buffer and its contents, but the length 0 stops them from reaching
// the next package.
TEST(CSPFrame, EmptyIncomingPackageLeavesTheDataBufferUntouched) {
  TCSPFrame frame;
  const Bytes data = {0x77, 0x88};
  ASSERT_EQ(0, frame.SetCSPData(0x05, data.data(), 2));
  const std::uint8_t* buffer = frame.Data();
  ASSERT_EQ(0, Load(frame, {0x06, 0x00, 0x00, 0x06}));
  EXPECT_EQ(0x06, frame.Command());
  EXPECT_EQ(0, frame.DataLength());
  EXPECT_EQ(buffer, frame.Data());
  EXPECT_EQ(0x77, frame.Data()[0]);
  // The next package built from this frame carries no stale data.
  EXPECT_EQ(Bytes({0x06, 0x00, 0x00, 0x06}), Package(frame));
}

// Data stays null until a data part is stored; an empty request with null data is still accepted.
TEST(CSPFrame, DataIsNullUntilFirstSet) {
  TCSPFrame frame;
  EXPECT_EQ(nullptr, frame.Data());
  ASSERT_EQ(0, frame.SetCSPData(0x05, nullptr, 0));
  EXPECT_EQ(nullptr, frame.Data());
  EXPECT_EQ(Bytes({0x05, 0x00, 0x00, 0x05}), Package(frame));
}

// The checksum is an XOR seeded with the third argument: 0x0F ^ 0xF0 = 0xFF, seeded with 0xFF it
// gives 0x00, and zero bytes return the seed unchanged.
TEST(CSPFrame, CalcChecksumStartsFromTheGivenValue) {
  const std::uint8_t bytes[] = {0x0F, 0xF0};
  EXPECT_EQ(0xFF, TCSPFrame::CalcChecksum(bytes, 2, 0));
  EXPECT_EQ(0x00, TCSPFrame::CalcChecksum(bytes, 2, 0xFF));
  EXPECT_EQ(0x42, TCSPFrame::CalcChecksum(bytes, 0, 0x42));
}

}  // namespace
