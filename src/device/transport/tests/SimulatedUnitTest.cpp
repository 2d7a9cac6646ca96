// SPDX-License-Identifier: LGPL-3.0-or-later
// TSerialPort against the simulated wrist unit on a pseudo-terminal, set up as the library
// sets it up for the R7 family: CSP carried in iTalk, 115200 baud, address MSB first.
#include <gtest/gtest.h>

#include <chrono>
#include <numeric>

#include "device/transport/SerialPort.h"
#include "device/transport/tests/LogCapture.h"
#include "simulator/UnitServer.h"
#include "testing/PtyPeer.h"

namespace {

using Halvo::Simulator::Fault;
using Halvo::Simulator::FaultKind;
using Halvo::Simulator::Scenario;
using Halvo::Simulator::SimulatedUnit;
using Halvo::Simulator::UnitServer;
using Halvo::Testing::Bytes;

// A port number different from the scripted-peer tests, named to the simulator's device path.
constexpr int kPortNumber = 221;
// 1024 bytes at 0x3000 are filled in SetUp. The furthest read, 350 bytes at kArea + 7, ends at
// 0x315D, inside the area.
constexpr std::uint32_t kArea = 0x3000;
constexpr std::size_t kAreaSize = 1024;

Bytes Pattern(std::size_t count, std::uint8_t first) {
  Bytes bytes(count);
  std::iota(bytes.begin(), bytes.end(), first);
  return bytes;
}

class SimulatedUnitTest : public ::testing::Test {
 protected:
  // Memory is written through WithUnit before the port is opened, so the first request already
  // sees the pattern. SetSettingsByDevice applies the profile that ProfileOfTheFamily checks.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(m_unit.Start(error)) << error;
    m_unit.WithUnit(
        [](SimulatedUnit& unit) { return unit.Memory().Write(kArea, Pattern(kAreaSize, 0x21)); });
    Halvo::Testing::NamePort(kPortNumber, m_unit.DevicePath());
    m_port.SetPort(kPortNumber);
    m_port.SetSettingsByDevice(2, 93);
    ASSERT_TRUE(m_port.OpenPort());
  }
  void TearDown() override {
    m_log.PrintIfFailed();
    m_port.ClosePort();
    Halvo::Testing::ForgetPort(kPortNumber);
  }

  // Reads the simulated unit's memory directly rather than over the line, giving an independent
  // value to compare with.
  Bytes UnitMemory(std::uint32_t address, std::size_t count) {
    return m_unit.WithUnit([&](SimulatedUnit& unit) {
      Bytes bytes;
      unit.Memory().Read(address, count, bytes);
      return bytes;
    });
  }
  // A running total of requests the unit served; tests compare differences taken around one call.
  unsigned Requests() const { return m_unit.Stats().requests; }
  // A short read that needs a second request to come through.
  void ExpectAreaReadWithTwoRequests() {
    // 16 bytes fit in one request at MaxRead 100, so the second request can only come from the
    // armed fault.
    const unsigned before = Requests();
    const std::unique_ptr<std::uint8_t[]> read = m_port.CSP_ReadMemory(kArea, 16);
    ASSERT_TRUE(read);
    EXPECT_EQ(Bytes(read.get(), read.get() + 16), UnitMemory(kArea, 16));
    EXPECT_EQ(Requests() - before, 2u);
  }

  // Starts with a default scenario.
  UnitServer m_unit{Scenario{}, {}};
  TSerialPort m_port;
  // Declared after m_port for the same reason as in SerialLineTest: it attaches after the port
  // exists and detaches first.
  LogCapture m_log{m_port.GetLog()};
};

TEST_F(SimulatedUnitTest, ProfileOfTheFamily) {
  EXPECT_EQ(m_port.GetOperationMode(), TSerialPort::ModeCSPInITalk);
  EXPECT_EQ(m_port.GetBaudRate(), 115200);
  EXPECT_TRUE(m_port.GetAddressMsbFirst());
  EXPECT_FALSE(m_port.GetDataPartChecksum());
  EXPECT_EQ(m_port.CSP_GetMaxRead(), 100);
  EXPECT_EQ(m_port.CSP_GetMaxWrite(), 100);
  EXPECT_EQ(m_port.CSP_GetResponseTimeout(), 3000);
}

// With MaxRead 100, 350 bytes go out as 100 + 100 + 100 + 50, which is four requests.
TEST_F(SimulatedUnitTest, ReadsOfEverySizeClass) {
  struct Case {
    int count;
    unsigned requests;
  };
  // One byte, exactly MaxRead, MaxRead + 1, several chunks with a short last one.
  const Case cases[] = {{1, 1}, {100, 1}, {101, 2}, {350, 4}};
  for (const Case& c : cases) {
    const std::uint32_t address = kArea + 7;
    const unsigned before = Requests();
    const std::unique_ptr<std::uint8_t[]> read = m_port.CSP_ReadMemory(address, c.count);
    ASSERT_TRUE(read) << c.count;
    EXPECT_EQ(Bytes(read.get(), read.get() + c.count), UnitMemory(address, c.count)) << c.count;
    EXPECT_EQ(Requests() - before, c.requests) << c.count;
  }
}

TEST_F(SimulatedUnitTest, WritesOfEverySizeClass) {
  struct Case {
    int count;
    unsigned requests;
  };
  const Case cases[] = {{1, 1}, {100, 1}, {101, 2}, {350, 4}};
  // first++ gives each case a different pattern. All cases write at the same address, so a write
  // that did not happen would still show the previous case's bytes, and the next case's pattern
  // would not match them.
  std::uint8_t first = 0x80;
  for (const Case& c : cases) {
    const std::uint32_t address = kArea + 3;
    const Bytes data = Pattern(static_cast<std::size_t>(c.count), first++);
    const unsigned before = Requests();
    ASSERT_TRUE(m_port.CSP_WriteMemory(address, data.data(), c.count)) << c.count;
    EXPECT_EQ(UnitMemory(address, data.size()), data) << c.count;
    EXPECT_EQ(Requests() - before, c.requests) << c.count;
  }
}

TEST_F(SimulatedUnitTest, MemoryOutsideTheUnitFailsBothWays) {
  // The unit answers with a status instead of the memory package.
  EXPECT_FALSE(m_port.CSP_ReadMemory(0xFFFFF0, 8));
  const Bytes data(8, 0x55);
  EXPECT_FALSE(m_port.CSP_WriteMemory(0xFFFFF0, data.data(), 8));
  EXPECT_TRUE(m_log.Has("An iTalk error has occured: (0x8014) Unsuccessful"));
  EXPECT_FALSE(m_log.Has("CSP answer too short"));
}

TEST_F(SimulatedUnitTest, ITalkCommandWithDataAndWithStatus) {
  // Route list: the unit answers 0, count, ids.
  Bytes buffer(204, 0);
  int len = static_cast<int>(buffer.size());
  ASSERT_EQ(m_port.iTalkRilo(0x22, 0, buffer.data(), len, buffer.data()), 0);
  // The answer starts 0 and a count, so a list with no routes is still 4 bytes long.
  EXPECT_GE(len, 4);
  // Bytes 2 and 3 hold the count high byte first; the default scenario has no routes.
  EXPECT_EQ(buffer[2] << 8 | buffer[3], 0);

  // Route info of a route that does not exist.
  Bytes route{0x00, 0x63};
  len = 2;
  EXPECT_EQ(m_port.iTalkRilo(0x24, 0, route.data(), len, route.data()), -1);
  EXPECT_EQ(m_port.GetLastITalkError(), 0x8022);
  EXPECT_TRUE(m_log.Has("An iTalk error has occured: (0x8022) Route not found"));

  // The next call starts without an error.
  len = static_cast<int>(buffer.size());
  EXPECT_EQ(m_port.iTalkRilo(0x22, 0, buffer.data(), len, buffer.data()), 0);
  EXPECT_EQ(m_port.GetLastITalkError(), 0);
}

TEST_F(SimulatedUnitTest, PackageIdsRunFrom1To100AndWrap) {
  Bytes buffer(204, 0);
  std::vector<int> ids;
  // 102 ids from a 1-to-100 cycle put 100 at index 99 or earlier, so the id after it is always in
  // the list, wherever the counter started.
  for (int i = 0; i < 102; ++i) {
    ids.push_back(TSerialPort::NextPackageId());
    int len = static_cast<int>(buffer.size());
    ASSERT_EQ(m_port.iTalkRilo(0x22, 0, buffer.data(), len, buffer.data()), 0) << i;
  }
  const auto at100 = std::find(ids.begin(), ids.end(), 100);
  ASSERT_NE(at100, ids.end());
  ASSERT_NE(at100 + 1, ids.end());
  EXPECT_EQ(*(at100 + 1), 1);
  EXPECT_EQ(*std::max_element(ids.begin(), ids.end()), 100);
  EXPECT_EQ(*std::min_element(ids.begin(), ids.end()), 1);
}

TEST_F(SimulatedUnitTest, SilentUnitCostsRetriesPlusOneExchanges) {
  // Bare CSP packages, as the older units take them.
  m_port.SetSettingsByDevice(2, 8);
  // Two unanswered exchanges of 250 ms each make at least 500 ms.
  m_port.CSP_SetResponseTimeout(250);
  m_unit.ArmFault(Fault{FaultKind::Silent, 1, 0, 0});
  const unsigned before = Requests();
  const auto start = std::chrono::steady_clock::now();
  std::uint8_t byte = 0;
  EXPECT_FALSE(m_port.CSP_ReadMem(kArea, 1, &byte));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(Requests() - before, 2u);
  EXPECT_GE(elapsed, std::chrono::milliseconds(500));
  EXPECT_LT(elapsed, std::chrono::milliseconds(1500));
  EXPECT_EQ(m_log.Count("----RETRY 1....----"), 1u);
  EXPECT_EQ(m_log.CountStartingWith("----RETRY "), 1u);
}

TEST_F(SimulatedUnitTest, CorruptedCspAnswerIsRejectedAndRetried) {
  m_port.SetSettingsByDevice(2, 8);
  m_unit.ArmFault(Fault{FaultKind::Corrupt, 1, 1, 5});
  // A corrupted CSP answer is refused as invalid and retried once.
  ExpectAreaReadWithTwoRequests();
  EXPECT_EQ(m_log.Count("----INVALID CSP RESPONSE RECEIVED:"), 1u);
  EXPECT_EQ(m_log.Count("----RETRY 1....----"), 1u);
}

TEST_F(SimulatedUnitTest, CorruptedITalkAnswerIsRejectedAndAskedAgain) {
  m_port.CSP_SetResponseTimeout(300);
  m_unit.ArmFault(Fault{FaultKind::Corrupt, 1, 1, 30});
  // In iTalk, a corrupted answer is not recognised as a package. It shows as a time-out, and the
  // read is asked again.
  ExpectAreaReadWithTwoRequests();
  EXPECT_EQ(m_log.Count("Timeout waiting for ITK package"), 1u);
}

TEST_F(SimulatedUnitTest, LateAnswerOfAnEarlierReadIsNeverTakenForAnotherRead) {
  // Memory answers carry no package id of their own: the first read's two answers both come
  // after the time-out, the second while the next read waits for its own.
  m_port.CSP_SetResponseTimeout(300);
  m_unit.ArmFault(Fault{FaultKind::Late, 1, 2, 400});
  std::uint8_t first[16] = {};
  std::uint8_t second[16] = {};
  // This read's result is not checked. It only sets up the late answers.
  m_port.CSP_ReadMem(kArea, sizeof first, first);
  const bool read = m_port.CSP_ReadMem(kArea + 100, sizeof second, second);
  EXPECT_GE(m_log.Count("CSP answer to another request passed over"), 1u);
  const Bytes expected = UnitMemory(kArea + 100, sizeof second);
  if (read) {  // or it failed, which its caller sees; it never gives the first read's bytes
    EXPECT_EQ(Bytes(second, second + sizeof second), expected);
  }
  std::uint8_t again[16] = {};
  // Once the stale answers are passed over, the same read must succeed with the right bytes.
  ASSERT_TRUE(m_port.CSP_ReadMem(kArea + 100, sizeof again, again));
  EXPECT_EQ(Bytes(again, again + sizeof again), expected);
}

TEST_F(SimulatedUnitTest, HangUpClosesThePortAndFailsTheRead) {
  m_port.CSP_SetResponseTimeout(300);
  // After the hang-up the port reports closed, so the second read fails as well.
  m_unit.ArmFault(Fault{FaultKind::HangUp, 1, 1, 10});
  EXPECT_FALSE(m_port.CSP_ReadMemory(kArea, 16));
  std::uint8_t byte = 0;
  EXPECT_FALSE(m_port.CSP_ReadMem(kArea, 1, &byte));
  EXPECT_FALSE(m_port.GetPortOpen());
}

}  // namespace
