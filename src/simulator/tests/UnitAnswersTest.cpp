// SPDX-License-Identifier: GPL-3.0-or-later
// The unit's answers, byte for byte, against packages written out by hand.
#include <gtest/gtest.h>

#include "TestUnit.h"
#include "simulator/RequestAssembler.h"
#include "simulator/SimulatedUnit.h"
#include "testing/HandBuilt.h"
#include "testing/PtyClient.h"

namespace Halvo::Simulator::Testing {
using namespace ::Halvo::Testing;
namespace {

class UnitAnswers : public ::testing::Test {
 protected:
  // What the unit sends back for these request bytes; empty when it stays silent.
  Bytes Ask(const Bytes& request) {
    RequestAssembler assembler(unit_.Csp().dataOnlyChecksum);
    assembler.Add(request.data(), request.size());
    const auto package = assembler.Next();
    EXPECT_TRUE(package.has_value()) << "not taken as a package: " << Hex(request);
    EXPECT_EQ(assembler.Pending(), 0u);
    if (!package) {
      return {};
    }
    const auto reply = unit_.Respond(*package);
    return reply ? reply->bytes : Bytes{};
  }

  // The data of the answer to an iTalk command, after checking its id and command.
  Bytes Command(std::uint8_t command, const Bytes& data, std::int16_t id = 9) {
    const Bytes answer = Ask(ItalkPackage(command, id, data));
    EXPECT_EQ(ItalkId(answer), -id);
    EXPECT_EQ(answer.size() > 11 ? answer[11] : 0, command);
    return ItalkData(answer);
  }

  // A memory read through iTalk 0xF3 with a 16-bit address, MSB first; the bytes read.
  Bytes Read(std::uint16_t address, std::uint8_t count) {
    const Bytes param = {std::uint8_t(address >> 8), std::uint8_t(address), count};
    const Bytes answer = Ask(ItalkPackage(0xF3, 4, CspPackage(0x05, param)));
    const Bytes csp = ItalkData(answer);
    if (csp.size() < 3u + param.size() + count) {
      ADD_FAILURE() << "short answer " << Hex(answer);
      return {};
    }
    return Bytes(csp.begin() + 6, csp.begin() + 6 + count);
  }

  SimulatedUnit unit_{TwoLogUnit()};
};

TEST(HandBuiltPackages, MatchTheWireFormatExample) {
  // Command 0x22, package id 7, data 01 02 03: 29 bytes, data padded, checksum 04 02.
  const Bytes expected = {0x3C, 0x2A, 0x00, 0x0B, 0,    0,    0,    0,    0,    0,
                          0x03, 0x22, 0x00, 0x02, 0x02, 0x0C, 0x01, 0x07, 0x00, 0x07,
                          0x00, 0x02, 0x01, 0x02, 0x03, 0x00, 0x04, 0x02, 0x3E};
  EXPECT_EQ(ItalkPackage(0x22, 7, {1, 2, 3}), expected);
  EXPECT_EQ(CspPackage(0x05, {0x12, 0x34, 0x10}),
            (Bytes{0x05, 0x00, 0x03, 0x12, 0x34, 0x10, 0x30}));
  EXPECT_EQ(CspPackage(0x05, {0x12, 0x34, 0x10}, true).back(), 0x36);
}

TEST_F(UnitAnswers, ModelByteReadInsideItalkIsAnsweredWholeWithPackageIdZero) {
  const Bytes request = {0x3C, 0x2A, 0x00, 0x0D, 0, 0, 0, 0, 0, 0, 0x03, 0xF3, 0x00, 0x04, 0x02,
                         0x0C, 0x01, 0x07, 0x00, 0x07, 0x00, 0x04,
                         // CSP: read 1 byte at 0x0017, checksum over the whole package
                         0x05, 0x00, 0x03, 0x00, 0x17, 0x01, 0x10, 0x00,
                         // 0x0500 + 0x0300 + 0x1701 + 0x1000
                         0x2F, 0x01, 0x3E};
  const Bytes answer = {0x3C, 0x2A, 0x00, 0x0D, 0, 0, 0, 0, 0, 0, 0x03, 0xF3, 0x00, 0x04, 0x01,
                        0x07, 0x02, 0x0C, 0x00, 0x00, 0x00, 0x04,
                        // CSP answer: the parameter again, then the model byte 93
                        0x05, 0x00, 0x04, 0x00, 0x17, 0x01, 0x5D, 0x4A,
                        // 0x0500 + 0x0400 + 0x1701 + 0x5D4A
                        0x7D, 0x4B, 0x3E};
  EXPECT_EQ(Hex(Ask(request)), Hex(answer));
}

TEST_F(UnitAnswers, LogInfoAnswersNameAsSwappedWordsAndTheItemRange) {
  const Bytes request = {0x3C, 0x2A, 0x00, 0x0A, 0,    0,    0,    0,    0,
                         0,    0x03, 0x42, 0x00, 0x01, 0x02, 0x0C, 0x01, 0x07,
                         0x00, 0x05, 0x00, 0x01, 0x00, 0x03, 0x00, 0x03, 0x3E};
  Bytes data = {0x00, 0x03, 'B', 'A'};
  data.resize(22, 0);
  data.insert(data.end(), {0x00, 0x02, 0x00, 0x00});
  Bytes answer = {0x3C, 0x2A, 0x00, 0x16, 0,    0,    0,    0,    0,    0,    0x03,
                  0x42, 0x00, 0x0D, 0x01, 0x07, 0x02, 0x0C, 0xFF, 0xFB, 0x00, 0x0D};
  answer = Concat(answer, data);
  answer.insert(answer.end(), {0x42, 0x46, 0x3E});  // 0x0003 + 0x4241 + 0x0002
  EXPECT_EQ(Hex(Ask(request)), Hex(answer));

  Bytes second = Command(0x42, {0x00, 0x05});
  ASSERT_EQ(second.size(), 26u);
  EXPECT_EQ(Bytes(second.begin() + 22, second.end()), (Bytes{0x00, 0x03, 0x00, 0x02}));
}

TEST_F(UnitAnswers, LogItemsTravelInMixedByteOrder) {
  const Bytes first = {0x00, 0x00,                          // flags
                       0x09, 0x06, 0x0E, 0x07, 0x0C, 0x05,  // 2009-06-14 07:12:05
                       0x00, 0x00,                          // word 8
                       0x01, 0x2C, 0x00, 0x1D,              // latitude 1900844
                       0xFF, 0x40, 0x05, 0x10,              // longitude 85000000 = 0x0510FF40
                       0x02, 0x00,                          // altitude 512
                       0x00, 0x00,                          // word 20
                       0xFF, 0xFB,                          // value 22: -5
                       0x00, 0x96,                          // value 24: 150
                       0x00, 0x00, 0x00, 0x00};
  const Bytes noFix = {0x00, 0x80, 0x09, 0x06, 0x0E, 0x07, 0x0C, 0x0A, 0x00, 0x00,
                       0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x03,
                       0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  Bytes expected = Concat(Concat({0x00, 0x03, 0x00, 0x02}, first), noFix);
  // Eight asked from item 0: the log has two.
  EXPECT_EQ(Hex(Command(0x47, {0x00, 0x00, 0x00, 0x08, 0x00, 0x03})), Hex(expected));
}

TEST_F(UnitAnswers, LogItemsStayWithinTheLogAsked) {
  struct Case {
    Bytes request;  // first item, count, log id
    std::uint16_t items;
  };
  const Case cases[] = {
      {{0x00, 0x03, 0x00, 0x08, 0x00, 0x05}, 2},  // log 5 holds items 2..4
      {{0x00, 0x02, 0x00, 0x01, 0x00, 0x05}, 1},
      {{0x00, 0x02, 0x00, 0x0C, 0x00, 0x05}, 3},  // more than 8 asked: at most 8
      {{0x00, 0x00, 0x00, 0x08, 0x00, 0x05}, 0},  // item 0 is log 3's
      {{0x00, 0x05, 0x00, 0x08, 0x00, 0x05}, 0},  // past the end
  };
  for (const Case& c : cases) {
    const Bytes data = Command(0x47, c.request);
    ASSERT_GE(data.size(), 4u);
    EXPECT_EQ(data[2] << 8 | data[3], c.items) << Hex(c.request);
    EXPECT_EQ(data.size(), 4u + 30u * c.items) << Hex(c.request);
  }
  const Bytes item = Command(0x47, {0x00, 0x04, 0x00, 0x01, 0x00, 0x05});
  // Latitude 470000002 = 0x1C03A182, longitude -1002 = 0xFFFFFC16.
  EXPECT_EQ(Bytes(item.begin() + 14, item.begin() + 22),
            (Bytes{0xA1, 0x82, 0x1C, 0x03, 0xFC, 0x16, 0xFF, 0xFF}));
}

TEST_F(UnitAnswers, FailuresAnswerStatusWords) {
  struct Case {
    std::uint8_t command;
    Bytes request;
    Bytes status;
  };
  const Case cases[] = {
      {0x42, {0x00, 0x09}, {0x80, 0x29}},        // log not found
      {0x47, {0, 0, 0, 8, 0, 9}, {0x80, 0x29}},  // items of a missing log
      {0x24, {0x00, 0x07}, {0x80, 0x22}},        // route not found
      {0x23, {0x00, 0x07}, {0x80, 0x21}},        // waypoint not found
      {0x2A, {0, 1, 0, 2, 0, 5}, {0x80, 0x23}},  // position 5 of a 3-point route
      {0x99, {}, {0x80, 0x11}},                  // unknown command
      {0x47, {0x00, 0x00}, {0x80, 0x14}},        // request too short
      {0x26, {0x00, 0x01}, {0x80, 0x00}},        // delete route 1: done
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Hex(Command(c.command, c.request)), Hex(c.status)) << int(c.command);
  }
}

TEST_F(UnitAnswers, MemoryReadsShowTheMapTheHostExpects) {
  EXPECT_EQ(Read(104, 4), (Bytes{0x05, 0x12, 0x00, 0x63}));  // serial 05180099
  EXPECT_EQ(Read(6, 14), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
  EXPECT_EQ(Read(78, 1), (Bytes{6}));  // UTC offset in quarters
  Bytes table(25, 0);
  table[0] = 3;
  table[1] = 1;
  EXPECT_EQ(Read(8421, 25), table);
  const Bytes header = {0x01, 0x09, 0x06, 0x0E, 0x07, 0x0C, 0x05,  // in use, start time
                        0x00,                                      // byte 7
                        0x02, 0x01, 0x04, 0x03, 0x00, 0x00,        // ascent, descent, word 12
                        0x10, 0x0E, 0x00, 0x00,                    // duration 3600
                        0x03, 0x02, 0xF4, 0xFF,                    // 515 m, -12 m
                        0x03, 0x00, 0x00,                          // log id, -, memory points
                        0x2D, 0x00, 0x90, 0x01,                    // 4.5 km/h, 40 km/h
                        0x70, 0x11, 0x01, 0x00,                    // 70000 m
                        0x03};                                     // slot
  EXPECT_EQ(Hex(Read(8384 + 64 * 3, 34)), Hex(header));
}

TEST_F(UnitAnswers, MemoryWriteInsideItalkIsAcknowledgedWithAddressAndCount) {
  // Two bytes at 1712 (0x06B0): checksum 06^00^05^06^B0^02^11^22 = 0x84.
  const Bytes write = {0x06, 0x00, 0x05, 0x06, 0xB0, 0x02, 0x11, 0x22, 0x84};
  const Bytes answer = Ask(ItalkPackage(0xF3, 3, write));
  EXPECT_EQ(ItalkId(answer), 0);
  EXPECT_EQ(Hex(ItalkData(answer)), Hex({0x06, 0x00, 0x03, 0x06, 0xB0, 0x02, 0xB1, 0x00}));
  EXPECT_EQ(unit_.Memory().Byte(1712), 0x11);
  EXPECT_EQ(unit_.Memory().Byte(1713), 0x22);
}

TEST_F(UnitAnswers, BrokenOrOutOfRangeMemoryPackagesAnswerUnsuccessful) {
  const Bytes badChecksum = {0x05, 0x00, 0x03, 0x00, 0x17, 0x01, 0x11};
  const Bytes beyondMemory = CspPackage(0x15, {0x00, 0x03, 0xFF, 0xFF, 0x02});
  const Bytes countMismatch = CspPackage(0x06, {0x00, 0x10, 0x03, 0xAA});
  for (const Bytes& csp : {badChecksum, beyondMemory, countMismatch}) {
    const Bytes answer = Ask(ItalkPackage(0xF3, 2, csp));
    EXPECT_EQ(ItalkId(answer), 0);
    EXPECT_EQ(Hex(ItalkData(answer)), Hex({0x80, 0x14})) << Hex(csp);
  }
}

TEST(BareCsp, OlderUnitsTakeLsbFirstAddressesAndDataOnlyChecksums) {
  Scenario s = TwoLogUnit();
  s.csp = CspOptions{false, true};
  SimulatedUnit unit(s);
  RequestAssembler assembler(true);
  // 0x12345 low bytes first in each half: 01 00 45 23; checksum 01^00^45^23^02 = 0x65.
  const Bytes request = {0x15, 0x00, 0x05, 0x01, 0x00, 0x45, 0x23, 0x02, 0x65};
  assembler.Add(request.data(), request.size());
  const auto package = assembler.Next();
  ASSERT_TRUE(package.has_value());
  const auto reply = unit.Respond(*package);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(Hex(reply->bytes),
            Hex({0x15, 0x00, 0x07, 0x01, 0x00, 0x45, 0x23, 0x02, 0xAA, 0xBB, 0x74}));

  // A bare package the unit cannot carry out gets no answer at all.
  const Bytes outside = CspPackage(0x15, {0x00, 0x7F, 0xFF, 0xFF, 0x02}, true);
  assembler.Add(outside.data(), outside.size());
  const auto rejected = assembler.Next();
  ASSERT_TRUE(rejected.has_value());
  EXPECT_FALSE(unit.Respond(*rejected).has_value());
}

TEST(BareCsp, MsbFirstUnitsTakeTheUpperHalfLowByteFirst) {
  SimulatedUnit unit(TwoLogUnit());  // MSB first, whole-package checksum
  RequestAssembler assembler(false);
  // 0x12345 MSB first: 01 00 23 45 (the upper half keeps its low-byte-first order).
  const Bytes request = CspPackage(0x15, {0x01, 0x00, 0x23, 0x45, 0x02}, false);
  assembler.Add(request.data(), request.size());
  const auto package = assembler.Next();
  ASSERT_TRUE(package.has_value());
  const auto reply = unit.Respond(*package);
  ASSERT_TRUE(reply.has_value());
  const Bytes data(reply->bytes.begin() + 3, reply->bytes.end() - 1);
  EXPECT_EQ(Hex(data), Hex({0x01, 0x00, 0x23, 0x45, 0x02, 0xAA, 0xBB}));
}

TEST_F(UnitAnswers, RouteWrittenByCommandsReadsBack) {
  // Add route "NEW": a 26-byte record, the name as swapped words from byte 2.
  Bytes record(26, 0);
  record[2] = 'E';
  record[3] = 'N';
  record[5] = 'W';
  EXPECT_EQ(Command(0x2B, record), (Bytes{0x00, 0x02}));

  // Waypoint "TOP" at 46.5 N, -7.25 E with value -1.
  Bytes waypoint(56, 0);
  waypoint[2] = 'O';
  waypoint[3] = 'T';
  waypoint[5] = 'P';
  // 465000000 = 0x1BB75640, -72500000 = 0xFBADBCE0 (low word first).
  const Bytes position = {0x56, 0x40, 0x1B, 0xB7, 0xBC, 0xE0, 0xFB, 0xAD};
  std::copy(position.begin(), position.end(), waypoint.begin() + 24);
  waypoint[32] = 0xFF;
  waypoint[33] = 0xFF;
  EXPECT_EQ(Command(0x29, waypoint), (Bytes{0x00, 0x03}));
  EXPECT_EQ(Command(0x2A, {0x00, 0x02, 0x00, 0x03, 0x00, 0x01}), (Bytes{0x80, 0x00}));
  EXPECT_EQ(Command(0x2A, {0x00, 0x02, 0x00, 0x01, 0x00, 0x02}), (Bytes{0x80, 0x00}));

  Bytes info = {0x00, 0x02, 'E', 'N', 0x00, 'W'};
  info.resize(22, 0);
  info.insert(info.end(), {0x00, 0x02, 0x00, 0x00});
  EXPECT_EQ(Hex(Command(0x24, {0x00, 0x02})), Hex(info));
  EXPECT_EQ(Hex(Command(0x22, Bytes(204, 0))),
            Hex({0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x02}));
  Bytes listRequest(106, 0);
  listRequest[2] = 50;  // words 0 and 50 in the host's order, then the route id
  listRequest[5] = 2;
  EXPECT_EQ(Hex(Command(0x21, listRequest)),
            Hex({0x00, 0x02, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x01}));
  Bytes expected = waypoint;
  expected[1] = 0x03;  // the answer carries the new id in word 0
  EXPECT_EQ(Hex(Command(0x23, {0x00, 0x03})), Hex(expected));
}

TEST_F(UnitAnswers, CompactionClearsTheRequestFlagAndFreesDeletedRecords) {
  unit_.Memory().SetByte(147, 1);
  EXPECT_EQ(Command(0x26, {0x00, 0x01}), (Bytes{0x80, 0x00}));
  EXPECT_EQ(Command(0x23, {0x00, 0x01}), (Bytes{0x80, 0x21}));  // went with its route
  EXPECT_EQ(Command(0x2C, {}), (Bytes{0x80, 0x00}));
  EXPECT_EQ(unit_.Memory().Byte(147), 0);
  EXPECT_TRUE(unit_.Routes().Routes().empty());
  EXPECT_TRUE(unit_.Routes().Waypoints().empty());
}

}  // namespace
}  // namespace Halvo::Simulator::Testing
