// SPDX-License-Identifier: LGPL-3.0-or-later
#include "platform/comm/ReadQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace Halvo::Communication {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

long long MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(ReadQueue, DeliversWhatWaitsInOrderAndKeepsTheRest) {
  ReadQueue queue;
  const unsigned char bytes[] = {1, 2, 3, 4, 5};
  queue.push(bytes, 5);
  // A zero count is dropped without touching the queue.
  queue.push(bytes, 0);
  EXPECT_EQ(5u, queue.size());
  unsigned char out[3] = {};
  // With timeoutMs 0 the read returns at once with what is already there, here the first three of
  // five bytes.
  EXPECT_EQ(3u, queue.read_front(out, 3, 0));
  EXPECT_EQ(std::vector<unsigned char>({1, 2, 3}), std::vector<unsigned char>(out, out + 3));
  EXPECT_EQ(2u, queue.size());
  // Only 4 and 5 remain, so asking for three returns two without waiting.
  EXPECT_EQ(2u, queue.read_front(out, 3, 0));
  EXPECT_EQ(4, out[0]);
  queue.push(bytes, 5);
  queue.purge();
  EXPECT_EQ(0u, queue.size());
}

TEST(ReadQueue, TimeOutCoversTheWholeCall) {
  ReadQueue queue;
  std::atomic<bool> stop{false};
  // One byte every 40 ms: a per-byte time-out of 200 ms would never end the read.
  std::thread trickle([&] {
    const unsigned char byte = 0x55;
    while (!stop) {
      queue.push(&byte, 1);
      std::this_thread::sleep_for(40ms);
    }
  });
  unsigned char out[100];
  const auto start = Clock::now();
  // At one byte per 40 ms, 200 ms bring about five bytes; the bounds of 3 to 7 bytes and 195 to
  // 400 ms leave room for scheduling and clock steps.
  const std::size_t n = queue.read_front(out, sizeof out, 200);
  const long long elapsed = MillisecondsSince(start);
  stop = true;
  trickle.join();
  EXPECT_GE(n, 3u);
  EXPECT_LE(n, 7u);
  EXPECT_GE(elapsed, 195);
  EXPECT_LT(elapsed, 400);
}

TEST(ReadQueue, ReadEndsAsSoonAsAllBytesCame) {
  ReadQueue queue;
  std::thread late([&] {
    std::this_thread::sleep_for(50ms);
    const unsigned char bytes[] = {7, 8};
    queue.push(bytes, 2);
  });
  unsigned char out[2];
  const auto start = Clock::now();
  // The 5000 ms limit is far off; the read must end once both bytes, pushed after about 50 ms,
  // have arrived.
  EXPECT_EQ(2u, queue.read_front(out, 2, 5000));
  EXPECT_LT(MillisecondsSince(start), 2000);
  late.join();
}

TEST(ReadQueue, ManyBytesFromAnotherThreadArriveComplete) {
  ReadQueue queue;
  constexpr std::size_t kTotal = 100000;
  std::thread producer([&] {
    unsigned char chunk[256];
    for (std::size_t sent = 0; sent < kTotal; sent += sizeof chunk) {
      for (std::size_t i = 0; i < sizeof chunk; ++i) {
        // Each byte is its offset truncated to 8 bits, so out[i] must equal i modulo 256 after
        // reassembly.
        chunk[i] = static_cast<unsigned char>(sent + i);
      }
      // 100000 bytes make 390 full chunks of 256 and a last one of 160.
      queue.push(chunk, std::min(sizeof chunk, kTotal - sent));
    }
  });
  std::vector<unsigned char> out(kTotal);
  std::size_t got = 0;
  while (got < kTotal) {
    const std::size_t n =
        queue.read_front(out.data() + got, std::min<std::size_t>(1000, kTotal - got), 5000);
    // A read that waited 5 s and got nothing stops the test instead of looping forever.
    ASSERT_GT(n, 0u);
    got += n;
  }
  producer.join();
  for (std::size_t i = 0; i < kTotal; ++i) {
    ASSERT_EQ(static_cast<unsigned char>(i), out[i]) << i;
  }
}

}  // namespace
}  // namespace Halvo::Communication
