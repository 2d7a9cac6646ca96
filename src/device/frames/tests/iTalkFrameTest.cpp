// SPDX-License-Identifier: LGPL-3.0-or-later
#include "device/frames/iTalkFrame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Uses EXPECT rather than ASSERT so a failure is reported and the caller still gets whatever
// package was built.
Bytes Build(std::int16_t id, std::uint8_t command, const Bytes& data) {
  iTalkFrame frame;
  // The last member leaves Owned empty; a request only points at the caller's bytes.
  const iTalkData request{id, command, data.data(), static_cast<std::int32_t>(data.size()), {}};
  EXPECT_TRUE(frame.SetITalkData(request));
  Bytes package;
  EXPECT_TRUE(frame.GetPackage(package));
  return package;
}

bool Parse(iTalkFrame& frame, const Bytes& bytes) {
  return frame.PurgePackage(bytes.data(), static_cast<int>(bytes.size()));
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Trace: length word (4 + 18) / 2 = 0x000B, message type 0x0322, E / 2 = 2, source 0x020C,
// destination 0x0107, id 7, data 01 02 03 plus pad 00, checksum 0x0102 + 0x0300 = 0x0402, then
// ">".
TEST(iTalkFrame, BuildsTheRequestOfCommand22ByteForByte) {
  const Bytes expected = {0x3C, 0x2A, 0x00, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                          0x03, 0x22, 0x00, 0x02, 0x02, 0x0C, 0x01, 0x07, 0x00, 0x07,
                          0x00, 0x02, 0x01, 0x02, 0x03, 0x00, 0x04, 0x02, 0x3E};
  EXPECT_EQ(expected, Build(7, 0x22, {0x01, 0x02, 0x03}));
}

// With no data the length word is 18 / 2 = 9, the parser's E / 2 is 0 and the sum of no words is
// 0.
TEST(iTalkFrame, EmptyRequestIs25BytesWithChecksumZero) {
  const Bytes package = Build(1, 0x42, {});
  ASSERT_EQ(25u, package.size());
  EXPECT_EQ(Bytes({0x00, 0x09}), Bytes(package.begin() + 2, package.begin() + 4));
  EXPECT_EQ(Bytes({0x00, 0x00}), Bytes(package.begin() + 20, package.begin() + 22));
  EXPECT_EQ(Bytes({0x00, 0x00, 0x3E}), Bytes(package.end() - 3, package.end()));
}

// 0xFFFF + 0x0002 = 0x10001 wraps to 0x0001, found at offsets 26 and 27 right after the 4 data
// bytes that start at 22.
TEST(iTalkFrame, ChecksumWordsWrapAt65536) {
  const Bytes package = Build(1, 0x01, {0xFF, 0xFF, 0x00, 0x02});
  EXPECT_EQ(0x00, package[26]);
  EXPECT_EQ(0x01, package[27]);
}

// A negative id and a command above 0x7F survive the round trip; 5 data bytes come back as 6 with
// the pad.
TEST(iTalkFrame, AnswerRecordComesFromTheParsedPackage) {
  const Bytes package = Build(-7, 0xF3, {0x05, 0x00, 0x01, 0x5B, 0x5E});
  iTalkFrame frame;
  ASSERT_TRUE(Parse(frame, package));
  iTalkData answer;
  ASSERT_TRUE(frame.GetiTalkData(answer));
  EXPECT_EQ(-7, answer.PackageID);
  EXPECT_EQ(0xF3, answer.Command);
  EXPECT_EQ(6, answer.Datalen);  // the pad byte counts
  ASSERT_NE(nullptr, answer.Data);
  EXPECT_EQ(Bytes({0x05, 0x00, 0x01, 0x5B, 0x5E, 0x00}),
            Bytes(answer.Data, answer.Data + answer.Datalen));

  // The record owns its copy: it outlives the frame and survives a move.
  const std::uint8_t* data = answer.Data;
  iTalkData moved = std::move(answer);
  // Resetting the frame shows that the record's data no longer depends on it.
  frame = iTalkFrame();
  EXPECT_EQ(data, moved.Data);
  EXPECT_EQ(0x5B, moved.Data[3]);
}

// An empty data part gives a null Data pointer rather than a pointer to nothing.
TEST(iTalkFrame, AnswerWithoutDataHasDatalenZero) {
  iTalkFrame frame;
  ASSERT_TRUE(Parse(frame, Build(3, 0x47, {})));
  iTalkData answer;
  ASSERT_TRUE(frame.GetiTalkData(answer));
  EXPECT_EQ(0, answer.Datalen);
  EXPECT_EQ(nullptr, answer.Data);
  EXPECT_EQ(3, answer.PackageID);
}

TEST(iTalkFrame, SkipsNoiseBeforeThePackage) {
  const Bytes package = Build(2, 0x10, {0xAA, 0xBB});
  iTalkFrame frame;
  // The noise holds ">" and "*" but no "<", so no candidate starts before the package.
  EXPECT_TRUE(Parse(frame, Concat({0x00, 0xFF, 0x3E, 0x2A}, package)));
  EXPECT_EQ(2, frame.PackageID());
  // A broken package (its data length lost a byte) before a complete one hides nothing.
  Bytes broken = Build(1, 0x10, {0x01, 0x02, 0x03, 0x04});
  // Erasing data byte 23 leaves the broken package one byte short of E + 25, so the scan moves on
  // to the next "<".
  broken.erase(broken.begin() + 23);
  EXPECT_TRUE(Parse(frame, Concat(broken, package)));
  EXPECT_EQ(2, frame.PackageID());
}

TEST(iTalkFrame, RejectsDamagedPackagesAndKeepsTheLoadedOne) {
  const Bytes good = Build(5, 0x22, {0x10, 0x20, 0x30, 0x40});
  auto damaged = [&good](std::size_t at, std::uint8_t value) {
    Bytes b = good;
    b[at] = value;
    return b;
  };
  const std::vector<std::pair<const char*, Bytes>> bad = {
      {"trailing byte after the end mark", Concat(good, {0x00})},
      {"fewer than 22 bytes from the start mark", Bytes(good.begin(), good.begin() + 21)},
      {"incomplete", Bytes(good.begin(), good.end() - 1)},
      {"wrong second mark", damaged(1, '+')},
      {"missing end mark", damaged(good.size() - 1, 0x00)},
      {"checksum mismatch", damaged(good.size() - 2, 0x00)},
      {"data damaged", damaged(22, 0x11)},
      {"length claims more data", damaged(21, 0x03)},
      {"no start mark", Bytes(good.begin() + 1, good.end())},
      {"nothing", {}},
  };
  iTalkFrame frame;
  // One data byte is stored as two with the pad, which the loop checks after every refused parse.
  ASSERT_TRUE(Parse(frame, Build(9, 0x33, {0x99})));
  for (const auto& [name, bytes] : bad) {
    EXPECT_FALSE(Parse(frame, bytes)) << name;
    EXPECT_EQ(9, frame.PackageID()) << name;
    EXPECT_EQ(0x33, frame.Command()) << name;
    ASSERT_EQ(2, frame.DataLength()) << name;
    EXPECT_EQ(0x99, frame.Data()[0]) << name;
  }
  EXPECT_FALSE(frame.PurgePackage(nullptr, 30));
}

TEST(iTalkFrame, IgnoresTheFieldsTheParserDoesNotUse) {
  Bytes package = Build(4, 0x42, {0x01, 0x02});
  // These offsets are the package length, the reserved bytes, the message type's high byte, the
  // second E / 2 copy and parts of the addresses; the parser reads none of them.
  for (int offset : {2, 3, 4, 9, 10, 12, 13, 14, 17}) {
    package[static_cast<std::size_t>(offset)] ^= 0x5A;
  }
  iTalkFrame frame;
  EXPECT_TRUE(Parse(frame, package));
}

// kMaxDataLength is even, so it needs no pad and its length word (kMaxDataLength + 18) / 2 is
// exactly 0xFFFF; each refusal leaves id 6 loaded.
TEST(iTalkFrame, BuilderRefusesWhatTheWireCannotCarry) {
  const Bytes big(static_cast<std::size_t>(iTalkFrame::kMaxDataLength) + 2, 0x01);
  iTalkFrame frame;
  ASSERT_TRUE(frame.SetITalkData(iTalkData{6, 0x10, big.data(), 2, {}}));
  EXPECT_FALSE(frame.SetITalkData(iTalkData{7, 0x10, big.data(), -1, {}}));
  EXPECT_FALSE(frame.SetITalkData(iTalkData{7, 0x10, nullptr, 4, {}}));
  EXPECT_FALSE(
      frame.SetITalkData(iTalkData{7, 0x10, big.data(), iTalkFrame::kMaxDataLength + 1, {}}));
  EXPECT_EQ(6, frame.PackageID());

  ASSERT_TRUE(frame.SetITalkData(iTalkData{7, 0x10, big.data(), iTalkFrame::kMaxDataLength, {}}));
  Bytes package;
  ASSERT_TRUE(frame.GetPackage(package));
  EXPECT_EQ(0xFF, package[2]);
  EXPECT_EQ(0xFF, package[3]);
  iTalkFrame parsed;
  EXPECT_TRUE(Parse(parsed, package));
  EXPECT_EQ(iTalkFrame::kMaxDataLength, parsed.DataLength());
}

// Source and destination are given swapped to show they are written as passed; -100 is 0xFF9C and
// one data word makes the checksum 0xDEAD.
TEST(iTalkFrame, FullBuilderWritesEveryHeaderField) {
  const Bytes data = {0xDE, 0xAD};
  iTalkFrame frame;
  ASSERT_TRUE(frame.SetITalkData(-100, 0x1234, 0x0107, 0x020C, data.data(), 2));
  Bytes package;
  ASSERT_TRUE(frame.GetPackage(package));
  EXPECT_EQ(Bytes({0x12, 0x34, 0x00, 0x01, 0x01, 0x07, 0x02, 0x0C, 0xFF, 0x9C, 0x00, 0x01}),
            Bytes(package.begin() + 10, package.begin() + 22));
  EXPECT_EQ(0x1234, frame.MsgType());
  EXPECT_EQ(0x0107, frame.Source());
  EXPECT_EQ(0x020C, frame.Dest());
  EXPECT_EQ(0xDEAD, frame.Checksum());
}

// What plays the unit answers from the unit's address to the host's, in the message type of
// the command it answers; data the wire cannot carry gives no package.
TEST(iTalkFrame, UnitAnswerComesFromTheUnit) {
  iTalkFrame answer;
  // The message type is 0x0300 | 0x22 = 0x0322, and the 3 data bytes come back padded to 4.
  ASSERT_TRUE(Parse(answer, iTalkFrame::UnitAnswer(-7, 0x22, {0x01, 0x02, 0x03})));
  EXPECT_EQ(-7, answer.PackageID());
  EXPECT_EQ(0x0322, answer.MsgType());
  EXPECT_EQ(iTalkFrame::kDest, answer.Source());
  EXPECT_EQ(iTalkFrame::kSource, answer.Dest());
  EXPECT_EQ(Bytes({0x01, 0x02, 0x03, 0x00}), Bytes(answer.Data(), answer.Data() + 4));
  // One byte more than kMaxDataLength is refused by the builder, so the answer is empty.
  EXPECT_TRUE(iTalkFrame::UnitAnswer(1, 0x22, Bytes(iTalkFrame::kMaxDataLength + 1)).empty());
}

}  // namespace
