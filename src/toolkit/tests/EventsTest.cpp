// SPDX-License-Identifier: LGPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/Events.h"
#include "toolkit/Singleton.h"

namespace {

using namespace Halvo::SwToolkit;

// Each payload type has its own TValueEvent publisher, so Unobserved's publisher never gets a
// subscriber.
struct Ping {
  int value;
};
struct Pong {
  int value;
};
struct Unobserved {
  int value;
};
using PingEvent = TValueEvent<Ping, NullType>;
using PongEvent = TValueEvent<Pong, NullType>;

// A raising class: builds its payload, then publishes.
class RaisePing {
 public:
  using EventType = PingEvent;
  // Building the event member raises it, so every observer runs inside this constructor.
  explicit RaisePing(int v) : event_(Ping{v}) {}

 private:
  PingEvent event_;
};

// A function-local static, so it exists before any observer writes to it; SetUp empties it for
// each test.
std::vector<std::string>& Journal() {
  static std::vector<std::string> journal;
  return journal;
}

// A manager observing by inheritance, another by member proxies.
class First : public TValueEventObserverProxy<First, PingEvent> {
 public:
  // Subscribes on construction; the proxy unsubscribes when the object is destroyed.
  First() : TValueEventObserverProxy<First, PingEvent>(this, &First::OnPing) {}
  void OnPing(const PingEvent& e) {
    Journal().push_back("first ping " + std::to_string(e->value));
    if (e->value == 1) {
      PongEvent nested(Pong{7});  // delivered completely before Second sees the ping
    }
  }
};

class Second {
 public:
  Second() : ping_(this, &Second::OnPing), pong_(this, &Second::OnPong) {}
  void OnPing(const PingEvent& e) {
    Journal().push_back("second ping " + std::to_string(e->value));
  }
  void OnPong(const PongEvent& e) {
    Journal().push_back("second pong " + std::to_string(e->value));
  }

 private:
  // Observes through RaisePing's EventType, so it gets the same pings as PingEvent observers.
  TValueEventObserverProxy<Second, RaisePing> ping_;
  TValueEventObserverProxy<Second, PongEvent> pong_;
};

class EventsTest : public ::testing::Test {
 protected:
  void SetUp() override { Journal().clear(); }
};

// First subscribes before Second, so First sees the ping first. The Pong that First raises reaches
// Second before the outer ping does.
TEST_F(EventsTest, ObserversRunInSubscriptionOrderAndNestedEventsCompleteFirst) {
  First first;
  Second second;
  RaisePing raised(1);
  EXPECT_EQ(Journal(),
            (std::vector<std::string>{"first ping 1", "second pong 7", "second ping 1"}));
}

// Once Second leaves scope, only First is subscribed: ping 3 reaches First alone and the count is
// 1.
TEST_F(EventsTest, DestroyedObserverNoLongerNotified) {
  First first;
  {
    Second second;
    PingEvent e(Ping{2});
  }
  PingEvent e(Ping{3});
  EXPECT_EQ(Journal(), (std::vector<std::string>{"first ping 2", "second ping 2", "first ping 3"}));
  EXPECT_EQ(PingEvent::Publisher().Count(), 1u);
}

TEST_F(EventsTest, EventWithoutObserversCreatesItsPublisherAndNotifiesNobody) {
  // Publisher() creates the publisher on demand. Raising an event with no subscribers only keeps
  // its payload, which -> still reads.
  TValueEvent<Unobserved> e(Unobserved{5});
  EXPECT_EQ(TValueEvent<Unobserved>::Publisher().Count(), 0u);
  EXPECT_EQ(e->value, 5);
}

// Unsubscribing an observer that was never subscribed changes nothing. Subscribing it twice makes
// it run twice per event, so the journal has 3 entries (First once, extra twice), and one
// Unsubscribe removes both entries.
TEST_F(EventsTest, UnsubscribeOfUnknownObserverLeavesListAndDuplicatesNotifyTwice) {
  First first;
  TMemberObserverProxy<First, const PingEvent&> extra(&first, &First::OnPing);
  PingEvent::Publisher().Unsubscribe(&extra);
  EXPECT_EQ(PingEvent::Publisher().Count(), 1u);
  PingEvent::Publisher().Subscribe(&extra);
  PingEvent::Publisher().Subscribe(&extra);
  PingEvent e(Ping{4});
  PingEvent::Publisher().Unsubscribe(&extra);  // removes every entry of it
  EXPECT_EQ(Journal().size(), 3u);
  EXPECT_EQ(PingEvent::Publisher().Count(), 1u);
}

// The protected TSingleton constructor is reachable through inheritance, so Instance() can build
// the static Counter.
struct Counter : TSingleton<Counter> {
  int calls = 0;
};

TEST(SingletonTest, InstanceIsCreatedOnceAndShared) {
  Counter::Instance().calls++;
  Counter::Instance().calls++;
  EXPECT_EQ(&Counter::Instance(), &TSingleton<Counter>::Instance());
  EXPECT_EQ(Counter::Instance().calls, 2);
}

}  // namespace
