// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <vector>

#include "gui/UserMessageQueue.h"
#include "gui/tests/GuiTesting.h"

namespace Halvo::Outdoor {
namespace {

using Testing::Spin;
using Testing::WaitFor;

// One call of the queue's display callback: the text and the milliseconds since the fixture
// started.
struct Shown {
  std::string text;
  qint64 at;
};

class UserMessageQueueTest : public ::testing::Test {
 protected:
  UserMessageQueueTest() { clock_.start(); }

  QElapsedTimer clock_;
  std::vector<Shown> shown_;
  // The callback only records each text with the elapsed time, so the tests read order and spacing
  // from shown_.
  UserMessageQueue queue_{[this](const std::string& text) {
    shown_.push_back({text, clock_.elapsed()});
  }};
};

// Each gap allows 5 ms under the message's own time for timer rounding. After the last message no
// further callback comes, so "three" is left showing.
TEST_F(UserMessageQueueTest, EachMessageStaysForItsOwnTimeAndTheLastStays) {
  queue_.Append({"one", 150});
  queue_.Append({"two", 300});
  queue_.Append({"three", 100});
  ASSERT_TRUE(WaitFor([this] { return !queue_.Running(); }, 5000));
  ASSERT_EQ(shown_.size(), 3u);
  EXPECT_EQ(shown_[0].text, "one");
  EXPECT_EQ(shown_[1].text, "two");
  EXPECT_EQ(shown_[2].text, "three");
  EXPECT_LT(shown_[0].at, 100);  // at once
  EXPECT_GE(shown_[1].at - shown_[0].at, 145);
  EXPECT_GE(shown_[2].at - shown_[1].at, 295);
  Spin(150);
  EXPECT_EQ(shown_.size(), 3u);  // "three" stays on the label
}

TEST_F(UserMessageQueueTest, AOneMillisecondMessageIsReplacedAlmostAtOnce) {
  // A 1 ms message is replaced within 100 ms by the next.
  queue_.Append({"Downloading log list.", 1});
  queue_.Append({"DEVICE device found.", 1000});
  ASSERT_TRUE(WaitFor([this] { return shown_.size() == 2; }, 1000));
  EXPECT_LT(shown_[1].at - shown_[0].at, 100);
}

TEST_F(UserMessageQueueTest, ALateMessageNeitherCutsTheShownOneNorWaitsAfterAQuietSpell) {
  queue_.Append({"first", 300});
  ASSERT_TRUE(WaitFor([this] { return shown_.size() == 1; }, 1000));
  Spin(50);
  // Appended 50 ms into "first", so "second" must wait out the remaining time of "first" and not
  // cut it short.
  queue_.Append({"second", 100});
  ASSERT_TRUE(WaitFor([this] { return shown_.size() == 2; }, 1000));
  EXPECT_GE(shown_[1].at - shown_[0].at, 295);  // "first" had all its time
  ASSERT_TRUE(WaitFor([this] { return !queue_.Running(); }, 1000));

  // After a quiet spell the next message shows at once, not after the last one's time.
  const qint64 queuedAt = clock_.elapsed();
  // The queue is idle here, so "third" must appear within 100 ms instead of after the previous
  // message's 100 ms.
  queue_.Append({"third", 5000});
  ASSERT_TRUE(WaitFor([this] { return shown_.size() == 3; }, 1000));
  EXPECT_LT(shown_[2].at - queuedAt, 100);
}

TEST_F(UserMessageQueueTest, ClearingDropsWhatWaitsButKeepsWhatIsShown) {
  queue_.Append({"shown", 200});
  queue_.Append({"waiting", 200});
  ASSERT_TRUE(WaitFor([this] { return shown_.size() == 1; }, 1000));
  queue_.Clear();
  // 400 ms is twice the shown message's 200 ms, long enough that "waiting" would have appeared had
  // Clear kept it.
  Spin(400);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].text, "shown");
}

}  // namespace
}  // namespace Halvo::Outdoor
