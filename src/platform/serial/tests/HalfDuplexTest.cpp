// SPDX-License-Identifier: LGPL-3.0-or-later
#include <gtest/gtest.h>

#include <chrono>

#include "platform/comm/CommPort.h"
#include "platform/serial/PosixCommPort.h"
#include "testing/PtyPeer.h"
#include "testing/SerialSettings.h"

namespace Halvo::Communication {
namespace {

// The line as the system makes it: only the port under test may make it raw.
constexpr auto kAsMade = Platform::PseudoTerminal::Line::AsMade;

using namespace std::chrono_literals;
using Testing::AnsweringPeer;
using Testing::Bytes;
using Clock = std::chrono::steady_clock;

constexpr const char* kPort = "\\\\.\\COM200";

class HalfDuplexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(port.setHandshaking(CommPort::HandShakeOff, true, 0x11, 0x13));
    ASSERT_TRUE(port.open(kPort));
  }

  // Writes the request and returns how long the write took.
  long long timedWrite(const Bytes& request, bool expected) {
    const auto start = Clock::now();
    EXPECT_EQ(expected, port.write(request.data(), request.size()));
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  }

  Testing::TempSettings settings;
  Testing::PtyPeer terminal{kAsMade};
  Testing::RegisteredMapping mapping{settings, 200, terminal.Path()};
  CommPort port;
  const Bytes request = {0x05, 0x00, 0x03, 0x00, 0x5A, 0x01, 0x5F};
};

TEST_F(HalfDuplexTest, EchoedWriteSucceedsAndLeavesNoEchoBehind) {
  AnsweringPeer peer(terminal, [](std::size_t, unsigned char byte) { return Bytes{byte}; });
  timedWrite(request, true);
  EXPECT_EQ(CommPort::NoError, port.lastError());
  EXPECT_EQ(0u, port.bytesAvailable());
}

TEST_F(HalfDuplexTest, OneWrongEchoFailsTheWriteAfterAPause) {
  AnsweringPeer peer(terminal, [](std::size_t index, unsigned char byte) {
    return Bytes{static_cast<unsigned char>(index == 2 ? byte ^ 0x01 : byte)};
  });
  const long long elapsed = timedWrite(request, false);
  EXPECT_EQ(CommPort::EchoFailed, port.lastError());
  EXPECT_GE(elapsed, 150);
  EXPECT_LT(elapsed, 1000);
}

TEST_F(HalfDuplexTest, SilentDeviceFailsAfterOneSecondForTheMissingEcho) {
  const long long elapsed = timedWrite(request, false);
  EXPECT_EQ(CommPort::EchoFailed, port.lastError());
  EXPECT_GE(elapsed, 1000 + 150);
  EXPECT_LT(elapsed, 2000);
  // Only the bytes before the last went out: the last is sent once their echo is back.
  EXPECT_EQ(request.size() - 1, terminal.Read(request.size(), 100ms).size());
}

TEST_F(HalfDuplexTest, SingleByteWaitsForItsOwnEcho) {
  AnsweringPeer peer(terminal, [](std::size_t, unsigned char byte) { return Bytes{byte}; });
  timedWrite({0x42}, true);
  EXPECT_EQ(CommPort::NoError, port.lastError());
}

TEST_F(HalfDuplexTest, HalfDuplexAcceptsNoHandshake) {
  EXPECT_FALSE(port.setHandshaking(CommPort::HandShakeCts, true, 0x11, 0x13));
  EXPECT_EQ(CommPort::InvalidSetting, port.lastError());
  // Unchanged: still half duplex, so a silent device still fails the write.
  timedWrite({0x42}, false);
  EXPECT_EQ(CommPort::EchoFailed, port.lastError());

  EXPECT_TRUE(port.setHandshaking(CommPort::HandShakeOff, false, 0x11, 0x13));
  timedWrite({0x42}, true);
}

}  // namespace
}  // namespace Halvo::Communication
