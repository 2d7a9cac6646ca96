// SPDX-License-Identifier: GPL-3.0-or-later
// The unit served on a real pseudo-terminal: answers, pacing and line faults.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "TestUnit.h"
#include "simulator/UnitServer.h"
#include "testing/HandBuilt.h"
#include "testing/PtyClient.h"

namespace Halvo::Simulator::Testing {
using namespace ::Halvo::Testing;
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A one-byte memory read of address 0x0017, carried in iTalk command 0xF3 with package id 1. The
// answer comes back with package id 0 and repeats the parameter followed by the model byte 93. It
// is 33 bytes in all, as the pacing test counts it.
const Bytes kModelRequest = ItalkPackage(0xF3, 1, CspPackage(0x05, {0x00, 0x17, 0x01}));
const Bytes kModelAnswer = ItalkAnswer(0xF3, 0, CspPackage(0x05, {0x00, 0x17, 0x01, 93}));
// Log info for log 3 with package id 12. Its answer carries 26 data bytes and is recognised by the
// negated id -12.
const Bytes kLogInfoRequest = ItalkPackage(0x42, 12, {0x00, 0x03});

// client_ is declared after server_, so it is destroyed first and closes the port before the
// server is torn down at the end of each test.
class ServedUnit : public ::testing::Test {
 protected:
  void Serve(ServerOptions options = {}) {
    server_ = std::make_unique<UnitServer>(TwoLogUnit(), std::move(options));
    std::string error;
    ASSERT_TRUE(server_->Start(error)) << error;
    client_ = std::make_unique<PtyClient>(server_->DevicePath());
    ASSERT_TRUE(client_->IsOpen());
  }

  // Writes the request, then reads until answerSize bytes have come or the timeout has run out.
  // The tests treat an empty or shorter result as what arrived in time, so a timeout is also how a
  // missing answer shows up.
  Bytes Exchange(const Bytes& request, std::size_t answerSize,
                 std::chrono::milliseconds timeout = 2000ms) {
    EXPECT_TRUE(client_->Write(request));
    return client_->Read(answerSize, timeout);
  }

  // Parses the fault text and arms it on the running server. As the expectations below show, a
  // spec reads as the kind of fault, then an answer number or range, then a byte index, a count or
  // milliseconds.
  void Arm(const char* spec) {
    std::string error;
    const auto fault = ParseFault(spec, error);
    ASSERT_TRUE(fault.has_value()) << error;
    server_->ArmFault(*fault);
  }

  std::unique_ptr<UnitServer> server_;
  std::unique_ptr<PtyClient> client_;
};

TEST_F(ServedUnit, AnswersOverThePseudoTerminalAndCountsTheLine) {
  Serve();
  // rfind at position 0 can only match at the start, so this checks that the path begins with
  // /dev/pts/.
  EXPECT_EQ(server_->DevicePath().rfind("/dev/pts/", 0), 0u) << server_->DevicePath();
  EXPECT_EQ(Hex(Exchange(kModelRequest, kModelAnswer.size())), Hex(kModelAnswer));
  // Noise in front and a request split over two writes are taken as the unit would.
  Bytes noisy = Concat({0x00, 0x7E, 0x13}, kLogInfoRequest);
  // These ten bytes are the three noise bytes and the first seven of the request; the pause gives
  // the server time to take this part on its own.
  ASSERT_TRUE(client_->Write(Bytes(noisy.begin(), noisy.begin() + 10)));
  std::this_thread::sleep_for(20ms);
  // 26 data bytes plus the 25 bytes of iTalk framing around them.
  const Bytes answer = Exchange(Bytes(noisy.begin() + 10, noisy.end()), 26 + 25);
  EXPECT_EQ(ItalkId(answer), -12);
  EXPECT_EQ(ItalkData(answer).size(), 26u);
  const LineStats stats = server_->Stats();
  EXPECT_EQ(stats.requests, 2u);
  EXPECT_EQ(stats.answers, 2u);
  // Noise bytes count as received even though they form no request.
  EXPECT_EQ(stats.bytesReceived, kModelRequest.size() + noisy.size());
  EXPECT_EQ(stats.bytesSent, kModelAnswer.size() + answer.size());
}

TEST_F(ServedUnit, KeepsServingWhenTheHostClosesAndReopensThePort) {
  Serve();
  EXPECT_EQ(Exchange(kModelRequest, kModelAnswer.size()), kModelAnswer);
  client_.reset();
  // Gives the server time to see the host side close before the port is opened again.
  std::this_thread::sleep_for(50ms);
  client_ = std::make_unique<PtyClient>(server_->DevicePath());
  ASSERT_TRUE(client_->IsOpen());
  EXPECT_EQ(Exchange(kModelRequest, kModelAnswer.size()), kModelAnswer);
}

TEST_F(ServedUnit, WritesBetweenExchangesAreVisibleInsideTheUnit) {
  Serve();
  const Bytes write = ItalkPackage(0xF3, 2, CspPackage(0x06, {0x00, 0x93, 0x01, 0x01}));
  EXPECT_EQ(Exchange(write, 25 + 8).size(), 33u);
  // WithUnit hands the unit to the lambda and returns its result. The write above put the value 1
  // at 0x0093, which is 147.
  EXPECT_EQ(server_->WithUnit([](SimulatedUnit& u) { return u.Memory().Byte(147); }), 1);
}

TEST_F(ServedUnit, PacesBothDirectionsAtTheBaudRate) {
  // At ten bits per byte, 2400 baud is 240 bytes per second, so 33 bytes take 137.5 ms in each
  // direction.
  Serve(ServerOptions{2400, {}});
  // 33 bytes each way at 240 bytes per second: 275 ms on the wire. Pacing only one way
  // would take half of it, pacing twice over double.
  const auto start = Clock::now();
  const Bytes answer = Exchange(kModelRequest, kModelAnswer.size());
  const auto elapsed = Clock::now() - start;
  EXPECT_EQ(answer, kModelAnswer);
  EXPECT_GE(elapsed, 275ms);
  // The 150 ms margin leaves room for scheduling and still fails a doubled pacing of 550 ms.
  EXPECT_LT(elapsed, 275ms + 150ms);
}

TEST_F(ServedUnit, SilentAnswerIsNeverSentAndTheNextOneIs) {
  Serve();
  Arm("silent:1");
  // Answer 1 is kept back, so nothing arrives in 300 ms, yet the stats below still count it as an
  // answer.
  EXPECT_TRUE(Exchange(kModelRequest, kModelAnswer.size(), 300ms).empty());
  EXPECT_EQ(Exchange(kModelRequest, kModelAnswer.size()), kModelAnswer);
  EXPECT_EQ(server_->Stats().answers, 2u);
}

TEST_F(ServedUnit, DroppedAndCorruptedBytesReachTheHostAsSuch) {
  Serve();
  // Byte 24 of answer 1 is dropped and byte 25 of answer 2 is inverted, matching how the expected
  // bytes below are built.
  Arm("drop:1:24");
  Arm("corrupt:2:25");
  // The short timeout is needed because the dropped byte leaves the answer one byte short of
  // answerSize.
  const Bytes dropped = Exchange(kModelRequest, kModelAnswer.size(), 300ms);
  Bytes expected = kModelAnswer;
  expected.erase(expected.begin() + 24);
  EXPECT_EQ(Hex(dropped), Hex(expected));
  const Bytes corrupted = Exchange(kModelRequest, kModelAnswer.size());
  expected = kModelAnswer;
  expected[25] = static_cast<std::uint8_t>(~expected[25]);
  EXPECT_EQ(Hex(corrupted), Hex(expected));
  EXPECT_EQ(Exchange(kModelRequest, kModelAnswer.size()), kModelAnswer);
}

TEST_F(ServedUnit, LateAnswerComesAfterItsDelay) {
  Serve();
  Arm("late:1:250");
  const auto start = Clock::now();
  // Nothing arrives within 150 ms; the same answer then comes within the next second, at least 250
  // ms after the request.
  EXPECT_TRUE(Exchange(kModelRequest, kModelAnswer.size(), 150ms).empty());
  EXPECT_EQ(client_->Read(kModelAnswer.size(), 1000ms), kModelAnswer);
  EXPECT_GE(Clock::now() - start, 250ms);
}

TEST_F(ServedUnit, StatusFaultAnswersTheErrorStatusAsTheUnitWould) {
  Serve();
  // 41 is 0x29, so answers 1 and 2 carry 80 29 in place of their normal data, and answer 3 is
  // normal again.
  Arm("status:1-2:41");
  // A carried memory read gets it with package id 0, a command with the negated id.
  EXPECT_EQ(Hex(Exchange(kModelRequest, 27)), Hex(ItalkAnswer(0xF3, 0, {0x80, 0x29})));
  EXPECT_EQ(Hex(Exchange(kLogInfoRequest, 27)), Hex(ItalkAnswer(0x42, -12, {0x80, 0x29})));
  EXPECT_EQ(Exchange(kModelRequest, kModelAnswer.size()), kModelAnswer);
}

TEST_F(ServedUnit, NoiseGoesOutBeforeTheAnswerAndInsteadOfAKeptBackOne) {
  Serve();
  // Seven noise bytes go out before answers 1 and 2. Answer 2 is also kept back, so only its noise
  // is sent.
  Arm("noise:1-2:7");
  Arm("silent:2");
  const Bytes noisy = Exchange(kModelRequest, 7 + kModelAnswer.size());
  ASSERT_EQ(noisy.size(), 7 + kModelAnswer.size());
  EXPECT_EQ(Hex(Bytes(noisy.begin() + 7, noisy.end())), Hex(kModelAnswer));
  const Bytes noiseOnly = Exchange(kModelRequest, kModelAnswer.size(), 300ms);
  EXPECT_EQ(noiseOnly.size(), 7u);
  EXPECT_NE(Bytes(noisy.begin(), noisy.begin() + 7), noiseOnly);  // each answer its own noise
}

TEST_F(ServedUnit, HangUpCutsTheLineAfterTheGivenBytes) {
  Serve();
  EXPECT_EQ(Exchange(kModelRequest, kModelAnswer.size()), kModelAnswer);
  // Armed after a full exchange, so the cut falls on the next answer and only its first 10 bytes
  // arrive.
  Arm("hangup:10");
  EXPECT_EQ(Exchange(kModelRequest, kModelAnswer.size(), 500ms),
            Bytes(kModelAnswer.begin(), kModelAnswer.begin() + 10));
  EXPECT_TRUE(client_->HungUp(1000ms));
  // Polls up to 100 times 10 ms, one second in all, for the server to end after the hang-up.
  for (int i = 0; i < 100 && !server_->Finished(); ++i) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(server_->Finished());
}

TEST_F(ServedUnit, CompactionKeepsTheUnitBusy) {
  Scenario s = TwoLogUnit();
  s.compactionMs = 200;
  // Built without Serve because the scenario must carry a 200 ms compaction time.
  server_ = std::make_unique<UnitServer>(s, ServerOptions{});
  std::string error;
  ASSERT_TRUE(server_->Start(error)) << error;
  client_ = std::make_unique<PtyClient>(server_->DevicePath());
  const auto start = Clock::now();
  // Command 0x2C asks for compaction. Its 2-byte status is 27 bytes on the line and must not come
  // before 200 ms.
  const Bytes answer = Exchange(ItalkPackage(0x2C, 5, {}), 27);
  EXPECT_GE(Clock::now() - start, 200ms);
  EXPECT_EQ(ItalkData(answer), (Bytes{0x80, 0x00}));
}

TEST_F(ServedUnit, StopEndsAPacedAnswerAtOnce) {
  Serve(ServerOptions{300, {}});  // the log info answer needs 1.7 s at 300 baud
  ASSERT_TRUE(client_->Write(kLogInfoRequest));
  // 100 ms lets the server take the request and start pacing out the answer before Stop is called.
  std::this_thread::sleep_for(100ms);
  const auto start = Clock::now();
  // Stop must return long before the 51-byte answer could finish, which takes 1.7 s at 30 bytes
  // per second.
  server_->Stop();
  EXPECT_LT(Clock::now() - start, 200ms);
  EXPECT_TRUE(server_->Finished());
}

}  // namespace
}  // namespace Halvo::Simulator::Testing
