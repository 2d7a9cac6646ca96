// SPDX-License-Identifier: LGPL-3.0-or-later
#include "platform/comm/CommPort.h"

#include <gtest/gtest.h>

#include "platform/comm/CommPortAbs.h"
#include "platform/comm/CommPortFactory.h"

namespace Halvo::Communication {
namespace {

// No platform has registered a port in this test program.
TEST(CommPortWithoutImplementation, EveryOperationFailsQuietly) {
  // With no creator registered, each call fails or yields zero, lastError reports SystemError, and
  // purge and detach return quietly.
  CommPort port;
  const unsigned char byte = 1;
  unsigned char buffer[1];
  EXPECT_FALSE(port.open("\\\\.\\COM1"));
  EXPECT_FALSE(port.probe("\\\\.\\COM1"));
  EXPECT_FALSE(port.isOpen());
  EXPECT_FALSE(port.write(&byte, 1));
  EXPECT_EQ(0u, port.read(buffer, 1, 0));
  EXPECT_FALSE(port.close());
  EXPECT_FALSE(port.setConfiguration(9600, 8, CommPort::ParNone, CommPort::Stop1));
  EXPECT_EQ(0u, port.bytesAvailable());
  EXPECT_EQ(CommPort::SystemError, port.lastError());
  EXPECT_EQ(0, port.portNumber());
  port.purge();
  port.detach(nullptr);
}

TEST(CommPortAbs, PortNumberIsTheNumberAfterCom) {
  // Text after the digits is ignored ("COM12abc" gives 12), while a bare prefix, a non-COM path,
  // an empty or null name and a number too large for an int all give 0.
  const std::pair<const char*, int> table[] = {
      {"\\\\.\\COM200", 200}, {"COM7", 7}, {"\\\\.\\COM", 0}, {"/dev/pts/3", 0},
      {"COM12abc", 12},       {"", 0},     {nullptr, 0},      {"COM99999999999", 0},
  };
  for (const auto& [name, number] : table) {
    EXPECT_EQ(number, CommPortAbs::portNumberOf(name)) << (name ? name : "null");
  }
}

struct Product {
  virtual ~Product() = default;
  virtual int value() const = 0;
};
struct Concrete : Product {
  explicit Concrete(int v) : v_(v) {}
  int value() const override { return v_; }
  int v_;
};

TEST(TAbstractFactory, MakesWhatWasRegisteredLast) {
  auto& factory = TAbstractFactory<Product>::Instance();
  // Instance() is one static per product type, so this first check holds only while nothing in
  // this program registered a Product creator earlier.
  EXPECT_EQ(nullptr, factory.Create());
  factory.Register(TNewFactory<Concrete, Product>::Bind(1));
  // Register hands back the replaced creator, which still makes the value 1.
  auto previous = factory.Register(TNewFactory<Concrete, Product>::Bind(2));
  ASSERT_TRUE(previous);
  EXPECT_EQ(1, previous()->value());
  EXPECT_EQ(2, factory.Create()->value());
  // An empty creator puts the factory back to giving null.
  factory.Register(nullptr);
  EXPECT_EQ(nullptr, factory.Create());
}

}  // namespace
}  // namespace Halvo::Communication
