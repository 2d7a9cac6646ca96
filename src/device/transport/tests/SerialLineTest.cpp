// SPDX-License-Identifier: LGPL-3.0-or-later
// TSerialPort against a far end scripted by hand on a pseudo-terminal: every request is
// checked byte for byte against layouts worked out on paper, and every answer is written
// out by hand, so that the transport and the simulated unit cannot share a mistake here.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <numeric>

#include "device/transport/SerialPort.h"
#include "device/transport/tests/LogCapture.h"
#include "testing/HandBuilt.h"
#include "testing/PtyPeer.h"

namespace {

using Halvo::Testing::Bytes;
using Halvo::Testing::Concat;
using Halvo::Testing::CspPackage;
using Halvo::Testing::ItalkData;
using Halvo::Testing::ItalkPackage;
using Halvo::Testing::PtyPeer;

// NamePort maps this number to the pseudo-terminal's path, so SetPort on this number reaches the
// scripted peer.
constexpr int kPortNumber = 211;
// How long the script waits for each request; it is longer than the 1000 ms response time-out set
// in SetUp.
constexpr std::chrono::milliseconds kPeerWait{3000};

// Bytes count upward from first and wrap through uint8_t: Counting(3, 0x10) is 10 11 12, and
// Counting(14, 0xA0) ends at 0xAD.
Bytes Counting(std::size_t count, std::uint8_t first) {
  Bytes bytes(count);
  std::iota(bytes.begin(), bytes.end(), first);
  return bytes;
}

class SerialLineTest : public ::testing::Test {
 protected:
  // The peer must exist before its path can be named, and the number must be named before SetPort
  // and OpenPort use it.
  void SetUp() override {
    ASSERT_TRUE(m_peer.Valid());
    Halvo::Testing::NamePort(kPortNumber, m_peer.Path());
    m_port.SetPort(kPortNumber);
    m_port.CSP_SetResponseTimeout(1000);
    ASSERT_TRUE(m_port.OpenPort());
  }
  void TearDown() override {
    m_log.PrintIfFailed();
    // The unit's script may read the test's locals: it ends before anything else of the
    // test's stack is used again.
    m_peer.Join();
    // The port is closed before its number is forgotten, so the port never refers to an unnamed
    // number.
    m_port.ClosePort();
    Halvo::Testing::ForgetPort(kPortNumber);
  }

  // The requests the script saw, for the test to compare after the exchange.
  std::vector<Bytes> m_requests;
  PtyPeer m_peer;
  TSerialPort m_port;
  // Declared after m_port, so it is built once the port's log exists and is destroyed first,
  // detaching while the port is still alive.
  LogCapture m_log{m_port.GetLog()};
};

// With MaxRead 100, a 150-byte read becomes 100 bytes at 0x0100 and 50 at 0x0164. Each answer
// repeats the address and count before its data, and the two halves must come back in order.
TEST_F(SerialLineTest, ReadOf150BytesWithMaxRead100GoesOutAsTwoRequests) {
  m_port.CSP_SetMaxRead(100);
  const Bytes memory = Counting(150, 0x10);
  m_peer.Serve([&](PtyPeer& unit) {
    // Data-part checksum (the default), address low byte first.
    m_requests.push_back(unit.ReadCsp(kPeerWait));
    unit.Write(CspPackage(
        0x05, Concat({0x00, 0x01, 100}, Bytes(memory.begin(), memory.begin() + 100)), true));
    m_requests.push_back(unit.ReadCsp(kPeerWait));
    unit.Write(CspPackage(0x05, Concat({0x64, 0x01, 50}, Bytes(memory.begin() + 100, memory.end())),
                          true));
  });
  const std::unique_ptr<std::uint8_t[]> read = m_port.CSP_ReadMemory(0x0100, 150);
  m_peer.Join();
  ASSERT_TRUE(read);
  EXPECT_EQ(Bytes(read.get(), read.get() + 150), memory);
  ASSERT_EQ(m_requests.size(), 2u);
  // 0x0100 and 0x0164; checksums 00^01^64 = 65 and 64^01^32 = 57.
  EXPECT_EQ(m_requests[0], (Bytes{0x05, 0x00, 0x03, 0x00, 0x01, 0x64, 0x65}));
  EXPECT_EQ(m_requests[1], (Bytes{0x05, 0x00, 0x03, 0x64, 0x01, 0x32, 0x57}));
  EXPECT_TRUE(m_log.Has("-------BEGIN READ-------"));
  EXPECT_TRUE(m_log.Has("Received 150 bytes OK."));
  EXPECT_TRUE(m_log.Has("-------END OF READ-------"));
}

// A 4-byte read at 30000 becomes a 14-byte request starting 10 bytes earlier. Only the last 4
// answered bytes reach the caller.
TEST_F(SerialLineTest, HalfDuplexShortReadAsksTenBytesEarlyAndKeepsTheLastFour) {
  m_port.SetHalfDuplex(true);
  ASSERT_TRUE(m_port.SetPortSettings(9600, 0, 8, 1, 0));
  const Bytes answered = Counting(14, 0xA0);
  m_peer.Serve([&](PtyPeer& unit) {
    // A half-duplex line hears itself: every byte comes back before the answer.
    Bytes request;
    // A CSP read request is 7 bytes: command, two length bytes, three parameter bytes and a
    // checksum. An empty read ends the loop, so a transport that sends less cannot hang the
    // script.
    while (request.size() < 7) {
      const Bytes byte = unit.Read(1, kPeerWait);
      if (byte.empty()) {
        break;
      }
      unit.Write(byte);
      request.push_back(byte[0]);
    }
    m_requests.push_back(request);
    unit.Write(CspPackage(0x05, Concat({0x26, 0x75, 14}, answered), true));
  });
  std::uint8_t read[4] = {};
  ASSERT_TRUE(m_port.CSP_ReadMem(30000, 4, read));
  m_peer.Join();
  // 29990 = 0x7526, 14 bytes; checksum 26^75^0E = 5D.
  ASSERT_EQ(m_requests.size(), 1u);
  EXPECT_EQ(m_requests[0], (Bytes{0x05, 0x00, 0x03, 0x26, 0x75, 0x0E, 0x5D}));
  EXPECT_EQ(Bytes(read, read + 4), Bytes(answered.end() - 4, answered.end()));
  EXPECT_TRUE(m_log.Has("Halfduplex in use. Adding dummybytes to request"));
}

// 0x12345 does not fit in 16 bits, so the read goes out as command 21 (0x15). In both orders the
// parameter starts 01 00; only the low 16 bits, 0x2345, swap their byte order.
TEST_F(SerialLineTest, WideAddressesUseCommand21InBothByteOrders) {
  for (const bool msbFirst : {true, false}) {
    // m_requests accumulates across passes, and each pass serves a new script after the previous
    // Join.
    m_requests.clear();
    m_port.SetAddressMsbFirst(msbFirst);
    m_port.SetDataPartChecksum(false);
    const Bytes parameter =
        msbFirst ? Bytes{0x01, 0x00, 0x23, 0x45, 2} : Bytes{0x01, 0x00, 0x45, 0x23, 2};
    m_peer.Serve([&](PtyPeer& unit) {
      m_requests.push_back(unit.ReadCsp(kPeerWait));
      unit.Write(CspPackage(0x15, Concat(parameter, {0xCA, 0xFE}), false));
    });
    std::uint8_t read[2] = {};
    ASSERT_TRUE(m_port.CSP_ReadMem(0x12345, 2, read)) << msbFirst;
    m_peer.Join();
    ASSERT_EQ(m_requests.size(), 1u);
    EXPECT_EQ(m_requests[0], CspPackage(21, parameter, false)) << msbFirst;
    EXPECT_EQ(m_requests[0][0], 21);
    EXPECT_EQ(Bytes(read, read + 2), (Bytes{0xCA, 0xFE}));
  }
}

// MaxWrite 2 splits 3 bytes into 2 at 0x10 and 1 at 0x12. Each answer repeats only the address and
// count, without the data.
TEST_F(SerialLineTest, WritesGoOutInChunksOfMaxWrite) {
  m_port.CSP_SetMaxWrite(2);
  m_peer.Serve([&](PtyPeer& unit) {
    m_requests.push_back(unit.ReadCsp(kPeerWait));
    unit.Write(CspPackage(0x06, {0x10, 0x00, 2}, true));
    m_requests.push_back(unit.ReadCsp(kPeerWait));
    unit.Write(CspPackage(0x06, {0x12, 0x00, 1}, true));
  });
  const Bytes data{0xAA, 0xBB, 0xCC};
  ASSERT_TRUE(m_port.CSP_WriteMemory(0x0010, data.data(), 3));
  m_peer.Join();
  ASSERT_EQ(m_requests.size(), 2u);
  // Checksums over the data part: 10^00^02^AA^BB = 03, 12^00^01^CC = DF.
  EXPECT_EQ(m_requests[0], (Bytes{0x06, 0x00, 0x05, 0x10, 0x00, 0x02, 0xAA, 0xBB, 0x03}));
  EXPECT_EQ(m_requests[1], (Bytes{0x06, 0x00, 0x04, 0x12, 0x00, 0x01, 0xCC, 0xDF}));
  EXPECT_TRUE(m_log.Has("Written 3 bytes OK."));
  EXPECT_TRUE(m_log.Has("-------END OF WRITE-------"));
}

// With a 300 ms time-out and one retry, two sends cost at least 600 ms. The script's third ReadCsp
// comes back empty and is not recorded, so two entries means exactly two sends. The time is taken
// before Join, so the peer's own 1500 ms wait is not counted.
TEST_F(SerialLineTest, SilentUnitCostsRetriesPlusOneSendsAndTimeouts) {
  m_port.CSP_SetResponseTimeout(300);
  m_peer.Serve([&](PtyPeer& unit) {
    for (int i = 0; i < 3; ++i) {
      const Bytes request = unit.ReadCsp(std::chrono::milliseconds(1500));
      if (!request.empty()) {
        m_requests.push_back(request);
      }
    }
  });
  const Bytes parameter{0x17, 0x00, 1};
  std::uint8_t answer[4];
  const auto start = std::chrono::steady_clock::now();
  // -1 is what the call returns once every try has gone unanswered.
  EXPECT_EQ(m_port.SendAndReceiveCSP(0x05, parameter.data(), 3, answer, 4), -1);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  m_peer.Join();
  EXPECT_EQ(m_requests.size(), 2u);
  EXPECT_GE(elapsed, std::chrono::milliseconds(600));
  EXPECT_LT(elapsed, std::chrono::milliseconds(1500));
  EXPECT_EQ(m_log.Count("----RETRY 1....----"), 1u);
  EXPECT_EQ(m_log.CountStartingWith("----RETRY "), 1u);
  EXPECT_EQ(m_log.Count("TIMEOUT WAITING FOR BYTES"), 2u);
  EXPECT_EQ(m_log.Count("0 of 8 received"), 2u);
  EXPECT_TRUE(m_log.Has("----CSP SEND/RECEIVE END----"));
}

// Flipping every bit of the checksum byte spoils only the checksum. The retry must send a request
// identical to the first.
TEST_F(SerialLineTest, CorruptAnswerIsRejectedAndTheRetryAnswers) {
  m_peer.Serve([&](PtyPeer& unit) {
    m_requests.push_back(unit.ReadCsp(kPeerWait));
    Bytes bad = CspPackage(0x05, {0x17, 0x00, 1, 93}, true);
    bad.back() ^= 0xFF;
    unit.Write(bad);
    m_requests.push_back(unit.ReadCsp(kPeerWait));
    unit.Write(CspPackage(0x05, {0x17, 0x00, 1, 93}, true));
  });
  std::uint8_t model = 0;
  ASSERT_TRUE(m_port.CSP_ReadMem(0x17, 1, &model));
  m_peer.Join();
  EXPECT_EQ(model, 93);
  ASSERT_EQ(m_requests.size(), 2u);
  EXPECT_EQ(m_requests[0], m_requests[1]);
  EXPECT_EQ(m_log.Count("----INVALID CSP RESPONSE RECEIVED:"), 1u);
  EXPECT_EQ(m_log.Count("----RETRY 1....----"), 1u);
}

// Each call sends one request and gets a refusal with no retry: two requests in all. The refused
// read must leave the caller's byte at 0x55.
TEST_F(SerialLineTest, BareAnswerRepeatingAnotherAddressIsRefused) {
  // A well-formed answer of the right size, but to a read of 0x18 (or a write there).
  m_peer.Serve([&](PtyPeer& unit) {
    m_requests.push_back(unit.ReadCsp(kPeerWait));
    unit.Write(CspPackage(0x05, {0x18, 0x00, 1, 93}, true));
    m_requests.push_back(unit.ReadCsp(kPeerWait));
    unit.Write(CspPackage(0x06, {0x18, 0x00, 1}, true));
  });
  std::uint8_t model = 0x55;
  EXPECT_FALSE(m_port.CSP_ReadMem(0x17, 1, &model));
  EXPECT_EQ(model, 0x55);
  const std::uint8_t value = 1;
  EXPECT_FALSE(m_port.CSP_WriteMemory(0x17, &value, 1));
  m_peer.Join();
  EXPECT_EQ(m_requests.size(), 2u);
  EXPECT_EQ(m_log.Count("CSP answer to another request refused"), 2u);
}

// The fixture's defaults are replaced with the iTalk wrapping, MSB-first addresses and a
// whole-package checksum, all by hand.
TEST_F(SerialLineTest, MemoryReadInsideITalkByHand) {
  m_port.SetOperationMode(TSerialPort::ModeCSPInITalk);
  m_port.SetAddressMsbFirst(true);
  m_port.SetDataPartChecksum(false);
  // NextPackageId reports the id the next request will use without taking it, so the expected
  // package can be built around it.
  const int id = TSerialPort::NextPackageId();
  m_peer.Serve([&](PtyPeer& unit) {
    m_requests.push_back(unit.ReadITalk(kPeerWait));
    // A memory answer carries package id 0.
    unit.Write(ItalkPackage(0xF3, 0, CspPackage(0x05, {0x00, 0x17, 0x01, 0x5B}, false)));
  });
  std::uint8_t model = 0;
  ASSERT_TRUE(m_port.CSP_ReadMem(0x17, 1, &model));
  m_peer.Join();
  EXPECT_EQ(model, 0x5B);
  // CSP 05 00 03 00 17 01 10 (XOR of all), padded to 8; words 0500+0300+1701+1000 = 2F01.
  const Bytes expected{
      '<',  '*',  0x00, 0x0D, 0,    0,    0,    0,    0,    0,
      0x03, 0xF3, 0x00, 0x04, 0x02, 0x0C, 0x01, 0x07, 0x00, static_cast<std::uint8_t>(id),
      0x00, 0x04, 0x05, 0x00, 0x03, 0x00, 0x17, 0x01, 0x10, 0x00,
      0x2F, 0x01, '>'};
  ASSERT_EQ(m_requests.size(), 1u);
  EXPECT_EQ(m_requests[0], expected);
  // Sending used the id. The counter runs 1 to 100 and wraps, so 37 is followed by 38 and 100 by
  // 1.
  EXPECT_EQ(TSerialPort::NextPackageId(), id % 100 + 1);
}

// The request goes out with id, and the matching answer carries -id. The answer to someone else
// carries -(id+1). The two noise bytes 00 42 come back in the "Dumped bytes in begin of data (2):"
// log line.
TEST_F(SerialLineTest, ITalkAnswerRulesForPackageIds) {
  const int id = TSerialPort::NextPackageId();
  m_peer.Serve([&](PtyPeer& unit) {
    m_requests.push_back(unit.ReadITalk(kPeerWait));
    // Noise, an answer to someone else, a memory answer with a non-zero id, then ours.
    unit.Write({0x00, 0x42});
    unit.Write(ItalkPackage(0x42, static_cast<std::int16_t>(-(id + 1)), {9, 9}));
    unit.Write(ItalkPackage(0xF3, 5, {8, 8}));
    unit.Write(ItalkPackage(0x42, static_cast<std::int16_t>(-id), {1, 2, 3, 4}));
  });
  iTalkData reply;
  const Bytes request{0x00, 0x07};
  ASSERT_TRUE(m_port.SendAndReceiveITK(reply, 0x42, request.data(), 2));
  m_peer.Join();
  EXPECT_EQ(reply.PackageID, -id);
  EXPECT_EQ(Bytes(reply.Data, reply.Data + reply.Datalen), (Bytes{1, 2, 3, 4}));
  ASSERT_EQ(m_requests.size(), 1u);
  EXPECT_EQ(ItalkData(m_requests[0]), request);
  EXPECT_TRUE(m_log.Has("iTalk package sent:"));
  EXPECT_TRUE(m_log.Has("PackageID=" + std::to_string(id)));
  EXPECT_TRUE(m_log.Has("Command=66"));
  EXPECT_TRUE(m_log.Has("Datalen=2"));
  EXPECT_TRUE(m_log.Has("Dumped bytes in begin of data (2):"));
}

// '<' '*' 1 starts a package that never finishes, so the call times out after 200 ms. The id is
// not used up, and the three bytes appear in the dump line.
TEST_F(SerialLineTest, ITalkTimeoutKeepsThePackageId) {
  m_port.CSP_SetResponseTimeout(200);
  const int id = TSerialPort::NextPackageId();
  m_peer.Serve([&](PtyPeer& unit) {
    m_requests.push_back(unit.ReadITalk(kPeerWait));
    unit.Write({'<', '*', 1});
  });
  iTalkData reply;
  EXPECT_FALSE(m_port.SendAndReceiveITK(reply, 0x42, nullptr, 0));
  m_peer.Join();
  EXPECT_EQ(TSerialPort::NextPackageId(), id);
  EXPECT_TRUE(m_log.Has("Timeout waiting for ITK package"));
  EXPECT_TRUE(m_log.Has("Dumped bytes (3) are:"));
}

struct RiloCase {
  const char* name;
  std::uint8_t command;
  Bytes answer;
  // len goes in as the request length and the room for the answer. It comes back as the length the
  // answer reported.
  int len;  // request length and room for the answer
  // The return value of iTalkRilo: 0 on success, -1 on an error status or an answer that does not
  // fit.
  int expectedResult;
  int expectedLen;
  // What GetLastITalkError reports after the call.
  int expectedError;
  Bytes expectedResponse;  // the first bytes of the response buffer afterwards
};

// Combines the scripted-peer fixture with one RiloCase per instantiation.
class RiloTest : public SerialLineTest, public ::testing::WithParamInterface<RiloCase> {};

TEST_P(RiloTest, AnswersStatusesAndLengths) {
  const RiloCase& c = GetParam();
  const int id = TSerialPort::NextPackageId();
  m_peer.Serve([&](PtyPeer& unit) {
    unit.ReadITalk(kPeerWait);
    unit.Write(ItalkPackage(c.command, static_cast<std::int16_t>(-id), c.answer));
  });
  // The buffer is filled with 0xEE so bytes that are not written show up. The same buffer serves
  // as request and response.
  Bytes buffer(8, 0xEE);
  int len = c.len;
  EXPECT_EQ(m_port.iTalkRilo(c.command, 0, buffer.data(), len, buffer.data()), c.expectedResult);
  m_peer.Join();
  EXPECT_EQ(len, c.expectedLen);
  EXPECT_EQ(m_port.GetLastITalkError(), c.expectedError);
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + c.expectedResponse.size()), c.expectedResponse);
}

// 80 00 is a plain success and leaves len at 0. 80 29 fails with error 0x8029 and leaves len at 2.
// Four data bytes in room 6 fit. Four bytes in room 2 return -1 with len 4 and copy nothing. The
// lambda names each case after its name field.
INSTANTIATE_TEST_SUITE_P(
    Replies, RiloTest,
    ::testing::Values(
        RiloCase{"Success", 0x2C, {0x80, 0x00}, 2, 0, 0, 0, {0xEE, 0xEE}},
        RiloCase{"Error", 0x42, {0x80, 0x29}, 2, -1, 2, 0x8029, {0xEE, 0xEE}},
        RiloCase{"Data", 0x23, {1, 2, 3, 4}, 6, 0, 4, 0, {1, 2, 3, 4, 0xEE, 0xEE}},
        RiloCase{"TooLong", 0x23, {1, 2, 3, 4}, 2, -1, 4, 0, {0xEE, 0xEE, 0xEE}},
        // A download answer is cut to the room there is...
        RiloCase{"DownloadCut", 'D', {1, 2, 3, 4, 5, 6}, 4, 0, 4, 0, {1, 2, 3, 4, 0xEE}},
        // ...and a shorter one is copied only as far as it goes.
        RiloCase{"DownloadShort", 'D', {1, 2}, 6, 0, 2, 0, {1, 2, 0xEE, 0xEE, 0xEE, 0xEE}}),
    [](const ::testing::TestParamInfo<RiloCase>& info) { return info.param.name; });

TEST_F(SerialLineTest, ITalkErrorTextGoesToTheLog) {
  const int id = TSerialPort::NextPackageId();
  m_peer.Serve([&](PtyPeer& unit) {
    unit.ReadITalk(kPeerWait);
    unit.Write(ItalkPackage(0x26, static_cast<std::int16_t>(-id), {0x80, 0x22}));
  });
  std::uint8_t route[2] = {0, 3};
  int len = 2;
  // Status 0x8022 must be logged with its text, "Route not found".
  EXPECT_EQ(m_port.iTalkRilo(0x26, 0, route, len, route), -1);
  EXPECT_TRUE(m_log.Has("An iTalk error has occured: (0x8022) Route not found"));
}

// Each byte goes out as its own request, and each reply is a single byte. For a write, 6 (ACK)
// accepts and 0x15 (NAK) refuses.
TEST_F(SerialLineTest, ByteVectorModeReadsAndWritesOneByteAtATime) {
  m_port.SetOperationMode(TSerialPort::ModeVector);
  m_port.CSP_SetResponseTimeout(500);
  m_peer.Serve([&](PtyPeer& unit) {
    for (std::uint8_t answer : {0x11, 0x22}) {
      m_requests.push_back(unit.Read(4, kPeerWait));
      unit.Write({answer});
    }
    m_requests.push_back(unit.Read(4, kPeerWait));
    unit.Write({6});
    m_requests.push_back(unit.Read(5, kPeerWait));
    unit.Write({6});
    m_requests.push_back(unit.Read(5, kPeerWait));
    unit.Write({0x15});  // refused
  });
  std::uint8_t read[2] = {};
  ASSERT_TRUE(m_port.CSP_ReadMem(0x01FF, 2, read));
  EXPECT_EQ(Bytes(read, read + 2), (Bytes{0x11, 0x22}));
  const std::uint8_t low = 0x5A;
  EXPECT_TRUE(m_port.CSP_WriteMemory(0x20, &low, 1));
  const std::uint8_t high[2] = {0x5B, 0x5C};
  // The first byte is accepted and the second refused, so the whole write reports failure.
  EXPECT_FALSE(m_port.CSP_WriteMemory(0x0300, high, 2));
  m_peer.Join();
  // Both reads carry the address low byte then high byte: 0x01FF, then 0x0200 for the next byte.
  // The byte written at 0x20 and those at 0x0300 sit in frames of different lengths.
  const std::vector<Bytes> expected{{1, 0xFF, 0x01, 4},
                                    {1, 0x00, 0x02, 4},
                                    {1, 0x20, 0x5A, 3},
                                    {2, 0x5B, 0x00, 0x03, 9},
                                    {2, 0x5C, 0x01, 0x03, 9}};
  EXPECT_EQ(m_requests, expected);
}

TEST_F(SerialLineTest, ReceiveBytesLogsWhatCameShort) {
  // The peer writes "OK" before anything is asked, so only 2 of the 5 wanted bytes arrive within
  // 200 ms.
  m_peer.Write({'O', 'K'});
  std::vector<std::uint8_t> buffer;
  EXPECT_FALSE(m_port.ReceiveBytes(5, 200, buffer));
  // On a short read the buffer stays empty even though 2 bytes came. They only reach the log.
  EXPECT_TRUE(buffer.empty());
  EXPECT_TRUE(m_log.Has("TIMEOUT WAITING FOR BYTES"));
  EXPECT_TRUE(m_log.Has("2 of 5 received:"));
  // The dump line shows offset, character, hex and decimal: 'O' is 0x4F, which is 79.
  EXPECT_TRUE(m_log.Has("    0 :     O : 0x4F : d79"));
  EXPECT_FALSE(m_port.ReceiveBytes(0, 200, buffer));
  EXPECT_FALSE(m_port.SendData(nullptr, 0));
  EXPECT_TRUE(m_log.Has("SendData Error: No data"));
}

TEST_F(SerialLineTest, PortSettingsLogLine) {
  // Parity code 2 means odd ('O'), and 1 means even. Handshake 0 means none, and 2 means software.
  EXPECT_TRUE(m_port.SetPortSettings(2400, 2, 8, 1, 0));
  EXPECT_TRUE(m_log.Has("Port settings: 2400, pOdd, 8, 1, hNone"));
  EXPECT_EQ(m_port.GetParity(), 'O');
  EXPECT_TRUE(m_port.SetPortSettings(115200, 1, 7, 2, 2));
  EXPECT_TRUE(m_log.Has("Port settings: 115200, pEven, 7, 2, hSoftware"));
  // Clearing first leaves only the third call's lines for the exact comparison below.
  m_log.Clear();
  m_port.SetPortSettings(9600, 5, 8, 1, 1);
  EXPECT_TRUE(m_log.Has("Invalid parity value"));
  EXPECT_TRUE(m_log.Has("Invalid handshake value"));
  // The refusals come first; the settings line leaves out what was refused.
  EXPECT_EQ(m_log.Lines(),
            std::vector<std::string>(
                {"Invalid parity value", "Invalid handshake value", "Port settings: 9600, 8, 1"}));
  // The refused parity 5 leaves the even parity from the previous call in place.
  EXPECT_EQ(m_port.GetParity(), 'E');
}

TEST_F(SerialLineTest, DiveExchangeChecksTheAnswer) {
  struct Case {
    const char* name;
    Bytes answer;
    int expected;
  };
  // SendAndReceiveDiveStuff opens the numbered port itself at 2400 baud with odd parity, and
  // closes it afterwards.
  const Bytes request{5, 0, 36, 1};
  // The request goes out with its XOR: 5^0^36^1 = 0x20.
  const Bytes sent{5, 0, 36, 1, 0x20};
  // 1 means the answer's last byte is the XOR of the rest. -2 means a wrong XOR, and also an exact
  // echo of the request, even though its last byte 0x20 is the XOR of the first four. -1 means
  // nothing came. The response holds whatever arrived, even when it is refused.
  const Case cases[] = {
      {"answer with its XOR", {7, 1, 2, 3, 95, 7 ^ 1 ^ 2 ^ 3 ^ 95}, 1},
      {"wrong XOR", {7, 1, 2, 3, 95, 0}, -2},
      {"echo", sent, -2},
      {"nothing", {}, -1},
  };
  for (const Case& c : cases) {
    // A fresh line for every case: a pseudo-terminal refuses to be set to a parity it
    // already reports (it cannot do parity and says so once nothing else changes).
    PtyPeer unit;
    Halvo::Testing::NamePort(kPortNumber, unit.Path());
    Bytes seen;
    unit.Serve([&](PtyPeer& line) {
      seen = line.Read(5, kPeerWait);
      if (!c.answer.empty()) {
        line.Write(c.answer);
      }
    });
    std::vector<std::uint8_t> response;
    EXPECT_EQ(m_port.SendAndReceiveDiveStuff(kPortNumber, request.data(), 4, response), c.expected)
        << c.name;
    unit.Join();
    EXPECT_FALSE(m_port.GetPortOpen()) << c.name;
    EXPECT_EQ(seen, sent) << c.name;
    EXPECT_EQ(response, c.answer) << c.name;
  }
  EXPECT_TRUE(m_log.Has("Port settings: 2400, pOdd, 8, 1, hNone"));
}

}  // namespace
