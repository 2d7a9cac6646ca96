// SPDX-License-Identifier: LGPL-3.0-or-later
#include "platform/serial/PortInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/comm/CommPort.h"
#include "platform/serial/PosixCommPort.h"
#include "testing/PtyPeer.h"
#include "testing/SerialSettings.h"

namespace Halvo::Communication {
namespace {

// Terminals that are only named and listed: their lines stay as the system makes them.
constexpr auto kAsMade = Platform::PseudoTerminal::Line::AsMade;

using Strings = std::vector<std::string>;

// Fixture that maps COM12, COM3 and COM5 to three pseudo-terminals and COM40 to a node that does
// not exist; the tests expect only the three present ports in every list.
class PortListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The entries are written out of number order, so the ascending order the tests expect (3, 5,
    // 12) comes from the enumeration itself and not from the settings file.
    settings.setPortName(12, twelve.Path());
    settings.setPortName(3, three.Path());
    settings.setPortName(5, five.Path());
    settings.setPortName(40, "/dev/does-not-exist");
  }

  // Enumerates the ports and turns them into list strings. The probe callback opens each port by
  // its "\\.\COMn" name through a PosixCommPort that uses the fixture's names, so it resolves the
  // same numbers as the enumeration.
  Strings entries(const std::vector<SystemPort>& system, bool numbersOnly, bool withBluetooth,
                  bool plain) {
    std::vector<PortInfo> ports;
    EnumeratePorts(ports, false, names, system);
    // None of the expected lists holds "stale entry", so PortListEntries replaces the list's
    // contents rather than appending to them.
    Strings list = {"stale entry"};
    PosixCommPort prober(names);
    PortListEntries(list, ports, numbersOnly, withBluetooth, plain, [&prober](int number) {
      return prober.probe(("\\\\.\\COM" + std::to_string(number)).c_str());
    });
    return list;
  }

  Testing::TempSettings settings;
  Testing::PtyPeer twelve{kAsMade}, three{kAsMade}, five{kAsMade};
  // Declared after settings because it reads settings.path(); members are built in declaration
  // order.
  PortNames names{settings.path()};
};

TEST_F(PortListTest, PresentPortsInNumberOrder) {
  std::vector<PortInfo> ports;
  EXPECT_EQ(3, EnumeratePorts(ports, false, names, {}));
  ASSERT_EQ(3u, ports.size());
  EXPECT_EQ(3, ports[0].m_portNumber);
  EXPECT_EQ(5, ports[1].m_portNumber);
  EXPECT_EQ(12, ports[2].m_portNumber);
  EXPECT_EQ(three.Path(), ports[0].m_path);
  // With no system description given, a port is named by its path.
  EXPECT_EQ(three.Path(), ports[0].m_name);
  EXPECT_EQ(Strings({"COM3", "COM5", "COM12"}), entries({}, false, false, false));
  // numbersOnly drops the "COM" prefix and keeps the bare numbers.
  EXPECT_EQ(Strings({"3", "5", "12"}), entries({}, true, false, false));
}

TEST_F(PortListTest, BusyPortsAreMarkedUnlessPlain) {
  // Makes CommPort resolve names through these settings, so holder opens the pseudo-terminal
  // mapped to COM5 and the probe of COM5 then fails.
  RegisterPosixCommPorts(names);
  CommPort holder;
  ASSERT_TRUE(holder.open("\\\\.\\COM5"));
  EXPECT_EQ(Strings({"COM3", "COM5 (busy)", "COM12"}), entries({}, false, false, false));
  EXPECT_EQ(Strings({"COM3", "COM5", "COM12"}), entries({}, false, false, true));

  Strings list;
  GetAvailablePorts(list, false, false, false, names, nullptr);
  EXPECT_EQ(Strings({"COM3", "COM5 (busy)", "COM12"}),
            Strings(list.end() - 3, list.end()));  // the machine may have ports of its own
}

// System ports without a settings entry take their block number: ttyUSB0 becomes 33 and rfcomm1
// becomes 98. /dev/pts/999 has no number and is dropped. ttyS2 would be 3, but 3 is taken by the
// settings, so it is dropped too.
TEST_F(PortListTest, SystemPortsJoinUnderTheirNumbers) {
  const std::vector<SystemPort> system = {
      {"/dev/ttyUSB0", "FT232R USB UART", "USB bus 1 address 4", false},
      {"/dev/rfcomm1", "rfcomm1", "", false},
      {"/dev/ttyS2", "Serial over radio", "", true},  // COM3 is given to another node
      {"/dev/pts/999", "no number", "", false},
      {five.Path(), "Simulated unit", "", false},  // listed once, with its description
  };
  std::vector<PortInfo> ports;
  // Five ports are counted: the three from the settings, plus ttyUSB0 and rfcomm1.
  ASSERT_EQ(5, EnumeratePorts(ports, false, names, system));
  std::vector<std::pair<int, std::string>> listed;
  for (const PortInfo& port : ports) {
    listed.emplace_back(port.m_portNumber, port.m_name);
  }
  // A name joins the description and the location with one space, and an rfcomm node gets "
  // (Bluetooth)" even when its last field is false.
  EXPECT_EQ((std::vector<std::pair<int, std::string>>{{3, three.Path()},
                                                      {5, "Simulated unit"},
                                                      {12, twelve.Path()},
                                                      {33, "FT232R USB UART USB bus 1 address 4"},
                                                      {98, "rfcomm1 (Bluetooth)"}}),
            listed);
}

// ttyS9 becomes COM10 and is marked Bluetooth by its last field, while rfcomm0 becomes COM97 by
// its node name. Both show only when withBluetooth is set, and both probes fail here, so they
// carry "(busy)" unless the list is plain.
TEST_F(PortListTest, BluetoothPortsAreLeftOutUnlessAskedFor) {
  const std::vector<SystemPort> system = {{"/dev/rfcomm0", "Serial", "", false},
                                          {"/dev/ttyS9", "Radio", "", true}};
  EXPECT_EQ(Strings({"COM3", "COM5", "COM12"}), entries(system, false, false, false));
  EXPECT_EQ(
      Strings({"COM3", "COM5", "COM10 (bluetooth) (busy)", "COM12", "COM97 (bluetooth) (busy)"}),
      entries(system, false, true, false));
  EXPECT_EQ(Strings({"3", "5", "10", "12", "97"}), entries(system, true, true, true));
}

// /dev/ttyUSB31 has block number 64. It is counted when unopenable ports are kept (4) and left out
// when only openable ones are asked for (3).
TEST_F(PortListTest, OpenableOnlyLeavesOutWhatCannotBeOpened) {
  const std::vector<SystemPort> system = {{"/dev/ttyUSB31", "Gone adapter", "", false}};
  std::vector<PortInfo> ports;
  EXPECT_EQ(4, EnumeratePorts(ports, false, names, system));
  EXPECT_EQ(3, EnumeratePorts(ports, true, names, system));
}

// On the real machine every port must have a positive number and a name, and the numbers must rise
// strictly, so no number appears twice.
TEST(PortListOfThisMachine, IsSortedAndNamed) {
  Testing::TempSettings settings;
  std::vector<PortInfo> ports;
  const int count = EnumeratePorts(ports, false, PortNames(settings.path()));
  EXPECT_EQ(static_cast<int>(ports.size()), count);
  for (std::size_t i = 0; i < ports.size(); ++i) {
    EXPECT_GT(ports[i].m_portNumber, 0);
    EXPECT_FALSE(ports[i].m_name.empty());
    if (i > 0) {
      EXPECT_LT(ports[i - 1].m_portNumber, ports[i].m_portNumber);
    }
  }
}

}  // namespace
}  // namespace Halvo::Communication
