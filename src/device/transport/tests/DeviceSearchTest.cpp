// SPDX-License-Identifier: LGPL-3.0-or-later
// The search for the unit over the ports of this machine plus pseudo-terminals named in
// "Port Names": the simulated unit on one, far ends that never answer on others. Which
// ports an attempt tried is read from the communication log ("COM Port set to N").
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "device/transport/DeviceSearch.h"
#include "device/transport/PortSettings.h"
#include "device/transport/SerialPort.h"
#include "device/transport/tests/LogCapture.h"
#include "platform/SettingsFile.h"
#include "simulator/UnitServer.h"
#include "testing/PtyPeer.h"
#include "toolkit/MessageBox.h"

namespace {

using Halvo::Simulator::Scenario;
using Halvo::Simulator::UnitServer;
using Halvo::Testing::PtyPeer;

// The unit sits above every silent port, so a full scan passes all of them first.
constexpr int kUnitPort = 250;
constexpr int kSilentPorts[] = {241, 242, 243};
constexpr int kBluetoothPort = 120;

class DeviceSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(m_unit.Start(error)) << error;
    m_port.SetClock(&m_clock);  // the pauses of an attempt are counted, not slept
    Halvo::Testing::NamePort(kUnitPort, m_unit.DevicePath());
    for (std::size_t i = 0; i < std::size(kSilentPorts); ++i) {
      ASSERT_TRUE(m_silent[i].Valid());
      Halvo::Testing::NamePort(kSilentPorts[i], m_silent[i].Path());
    }
    ClearPortSettings();
  }

  void TearDown() override {
    m_log.PrintIfFailed();
    m_port.ClosePort();
    Halvo::Testing::ForgetPort(kUnitPort);
    for (int number : kSilentPorts) {
      Halvo::Testing::ForgetPort(number);
    }
    Halvo::Testing::ForgetPort(kBluetoothPort);
    ClearPortSettings();
  }

  Halvo::Platform::SettingsFile Settings() const {
    return Halvo::Platform::SettingsFile(m_port.GetSettingsFile());
  }
  void ClearPortSettings() {
    for (const std::string& key : Settings().ReadKeys(TPortSettings::kSection)) {
      Settings().DeleteKey(TPortSettings::kSection, key);
    }
  }
  // Short pauses for the tests that are not about them.
  void QuickAttempts() {
    Settings().WriteInteger(TPortSettings::kSection, "OpenDelayMS", 0);
    Settings().WriteInteger(TPortSettings::kSection, "ReadDelayMS", 0);
    Settings().WriteInteger(TPortSettings::kSection, "ConnectTimeoutMS", 150);
  }
  int Key(const char* key) const {
    return Settings().ReadInteger(TPortSettings::kSection, key, -99);
  }

  // The port numbers of the search's list, in its order.
  std::vector<int> ListedPorts() {
    std::vector<std::string> entries;
    m_port.GetAvailablePorts(entries, false, false, false);
    std::vector<int> numbers;
    for (const std::string& entry : entries) {
      numbers.push_back(PortNumberOfEntry(entry));
    }
    return numbers;
  }
  // The ports the attempts went to, in order.
  std::vector<int> TriedPorts() {
    std::vector<int> numbers;
    for (const std::string& line : m_log.Lines()) {
      if (line.rfind("COM Port set to ", 0) == 0) {
        numbers.push_back(std::stoi(line.substr(16)));
      }
    }
    return numbers;
  }

  UnitServer m_unit{Scenario{}, {}};
  PtyPeer m_silent[std::size(kSilentPorts)];
  SteppedClock m_clock;
  TSerialPort m_port;
  LogCapture m_log{m_port.GetLog()};
};

TEST_F(DeviceSearchTest, EmptySettingsScanEveryPortAndWriteTheDefaults) {
  const std::vector<int> listed = ListedPorts();
  ASSERT_FALSE(listed.empty());
  ASSERT_EQ(listed.back(), kUnitPort);
  m_log.Clear();

  EXPECT_EQ(SearchConnectR7(m_port), kUnitPort);
  EXPECT_EQ(TriedPorts(), listed);
  EXPECT_TRUE(m_port.GetPortOpen());
  EXPECT_EQ(Key("OpenDelayMS"), 100);
  EXPECT_EQ(Key("ReadDelayMS"), 100);
  EXPECT_EQ(Key("ConnectTimeoutMS"), 500);
  EXPECT_EQ(Key("LastGoodPort"), kUnitPort);
  EXPECT_EQ(Key("ForcePortNr"), -99);  // never written
  // The attempt gives back the time-out it found.
  EXPECT_EQ(m_port.CSP_GetResponseTimeout(), 5000);
}

TEST_F(DeviceSearchTest, DelaysOutOfRangeAreDefaultsForTheAttemptAndStayInTheFile) {
  Settings().WriteInteger(TPortSettings::kSection, "ForcePortNr", kUnitPort);
  Settings().WriteString(TPortSettings::kSection, "OpenDelayMS", "-5");
  Settings().WriteString(TPortSettings::kSection, "ReadDelayMS", "99999");
  EXPECT_EQ(SearchConnectR7(m_port), kUnitPort);
  // The flush after opening, then both pauses at their defaults.
  EXPECT_EQ(m_clock.Elapsed(), 1 + 100 + 100);
  EXPECT_EQ(Settings().ReadString(TPortSettings::kSection, "OpenDelayMS", ""), "-5");
  EXPECT_EQ(Settings().ReadString(TPortSettings::kSection, "ReadDelayMS", ""), "99999");
  EXPECT_EQ(Key("ConnectTimeoutMS"), 500);  // missing, so written with its default
}

TEST_F(DeviceSearchTest, ForcedPortWithoutAUnitIsTheOnlyPortTried) {
  QuickAttempts();
  Settings().WriteInteger(TPortSettings::kSection, "ForcePortNr", kSilentPorts[1]);
  Settings().WriteInteger(TPortSettings::kSection, "LastGoodPort", kUnitPort);
  EXPECT_EQ(SearchConnectR7(m_port), -1);
  EXPECT_EQ(TriedPorts(), std::vector<int>{kSilentPorts[1]});
  EXPECT_EQ(Key("LastGoodPort"), kUnitPort);
  EXPECT_FALSE(m_port.GetPortOpen());
}

TEST_F(DeviceSearchTest, ForcedPortWithTheUnitIsRemembered) {
  QuickAttempts();
  Settings().WriteInteger(TPortSettings::kSection, "ForcePortNr", kUnitPort);
  EXPECT_EQ(SearchConnectR7(m_port), kUnitPort);
  EXPECT_EQ(TriedPorts(), std::vector<int>{kUnitPort});
  EXPECT_EQ(Key("LastGoodPort"), kUnitPort);
  EXPECT_EQ(Key("ForcePortNr"), kUnitPort);
}

TEST_F(DeviceSearchTest, LastGoodPortAnsweringIsTheOnlyPortTried) {
  QuickAttempts();
  Settings().WriteInteger(TPortSettings::kSection, "LastGoodPort", kUnitPort);
  EXPECT_EQ(SearchConnectR7(m_port), kUnitPort);
  EXPECT_EQ(TriedPorts(), std::vector<int>{kUnitPort});
}

TEST_F(DeviceSearchTest, StaleLastGoodPortIsTriedFirstThenEveryPortInOrder) {
  QuickAttempts();
  const std::vector<int> listed = ListedPorts();
  m_log.Clear();
  Settings().WriteInteger(TPortSettings::kSection, "LastGoodPort", kSilentPorts[2]);
  EXPECT_EQ(SearchConnectR7(m_port), kUnitPort);
  std::vector<int> expected{kSilentPorts[2]};
  expected.insert(expected.end(), listed.begin(), listed.end());
  EXPECT_EQ(TriedPorts(), expected);
  EXPECT_EQ(Key("LastGoodPort"), kUnitPort);
}

TEST_F(DeviceSearchTest, NoUnitAnywhereKeepsTheOldLastGoodPort) {
  QuickAttempts();
  m_unit.Stop();
  Settings().WriteInteger(TPortSettings::kSection, "LastGoodPort", kSilentPorts[0]);
  EXPECT_EQ(SearchConnectR7(m_port), -1);
  EXPECT_EQ(Key("LastGoodPort"), kSilentPorts[0]);
  EXPECT_FALSE(m_port.GetPortOpen());
}

TEST_F(DeviceSearchTest, BusyPortsAreTriedBluetoothPortsNever) {
  QuickAttempts();
  // Another holder keeps the first silent port.
  const int holder = ::open(m_silent[0].Path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  // The unit is only reachable as a Bluetooth port.
  const std::filesystem::path link =
      std::filesystem::temp_directory_path() / ("rfcomm-transport-" + std::to_string(::getpid()));
  std::filesystem::remove(link);
  std::filesystem::create_symlink(m_unit.DevicePath(), link);
  Halvo::Testing::ForgetPort(kUnitPort);
  Halvo::Testing::NamePort(kBluetoothPort, link.string());

  std::vector<std::string> entries;
  m_port.GetAvailablePorts(entries, false, false, false);
  EXPECT_NE(std::find(entries.begin(), entries.end(),
                      "COM" + std::to_string(kSilentPorts[0]) + " (busy)"),
            entries.end());
  m_log.Clear();

  EXPECT_EQ(SearchConnectR7(m_port), -1);
  const std::vector<int> tried = TriedPorts();
  EXPECT_NE(std::find(tried.begin(), tried.end(), kSilentPorts[0]), tried.end());
  EXPECT_EQ(std::find(tried.begin(), tried.end(), kBluetoothPort), tried.end());
  EXPECT_TRUE(m_log.Has("Failed to open COM Port COM" + std::to_string(kSilentPorts[0])));
  ::close(holder);
  std::filesystem::remove(link);
}

TEST_F(DeviceSearchTest, ModelAttemptResults) {
  QuickAttempts();
  int model = 0;
  // Any model: found, remembered, port left open.
  EXPECT_EQ(m_port.GetDeviceModel(kUnitPort, 2, model, -1), 0);
  EXPECT_EQ(model, 93);
  EXPECT_TRUE(m_port.GetPortOpen());
  EXPECT_EQ(Key("LastGoodPort"), kUnitPort);
  // Another model: -2, nothing written, port left open.
  Settings().DeleteKey(TPortSettings::kSection, "LastGoodPort");
  EXPECT_EQ(m_port.GetDeviceModel(kUnitPort, 2, model, 1), -2);
  EXPECT_TRUE(m_port.GetPortOpen());
  EXPECT_EQ(Key("LastGoodPort"), -99);
  // The expected model.
  EXPECT_EQ(m_port.GetDeviceModel(kUnitPort, 2, model, 93), 0);
  EXPECT_EQ(Key("LastGoodPort"), kUnitPort);
  // No answer.
  EXPECT_EQ(m_port.GetDeviceModel(kSilentPorts[0], 2, model, 93), -1);
  EXPECT_FALSE(m_port.GetPortOpen());
  // Not storing: neither the pauses nor the port are written.
  ClearPortSettings();
  m_port.SetStorePortSettings(false);
  EXPECT_EQ(m_port.GetDeviceModel(kUnitPort, 2, model, -1), 0);
  EXPECT_TRUE(Settings().ReadKeys(TPortSettings::kSection).empty());
}

TEST_F(DeviceSearchTest, UnknownDeviceTypeIsReported) {
  std::vector<std::string> shown;
  const auto previous = Halvo::SwToolkit::MessageBox::SetHook(
      [&](const std::string& text) { shown.push_back(text); });
  int model = 0;
  EXPECT_EQ(m_port.GetDeviceModel(kUnitPort, 9, model, 93), -1);
  Halvo::SwToolkit::MessageBox::SetHook(previous);
  EXPECT_EQ(shown, std::vector<std::string>{"Unknown device type: 9"});
}

}  // namespace
