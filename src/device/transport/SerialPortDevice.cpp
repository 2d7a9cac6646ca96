// SPDX-License-Identifier: LGPL-3.0-or-later
// Settings per kind of unit and the one-port attempt to reach a unit and read its model.
#include <algorithm>

#include "device/transport/DeviceProfile.h"
#include "device/transport/PortSettings.h"
#include "device/transport/SerialPort.h"
#include "toolkit/MessageBox.h"

using Halvo::SwToolkit::MessageBox;

namespace {

// The model byte's memory address for device types 0 and 1. Types 2 and 3 read it at the address
// on the next line.
constexpr std::uint32_t kModelAddressP5 = 90;
constexpr std::uint32_t kModelAddressR7 = 23;
// The dive request asks for address 36, and the model is the byte at index 4 of the answer.
constexpr std::uint8_t kDiveModelAddress = 36;
constexpr std::size_t kDiveModelIndex = 4;
// RTS stays up for 450 ms while the request goes out. After RTS drops, 200 ms pass before the
// bytes waiting are counted.
constexpr int kDiveSendMs = 450;
constexpr int kDiveSettleMs = 200;

// XOR of all the bytes, and 0 when count is 0. For {5, 0, 36, 1}: 5^0=5, 5^36=33, 33^1=32.
std::uint8_t XorOf(const std::uint8_t* bytes, std::size_t count) {
  std::uint8_t sum = 0;
  for (std::size_t i = 0; i < count; ++i) {
    sum ^= bytes[i];
  }
  return sum;
}

// Puts the response time-out back however the attempt ends.
class TimeoutKeeper {
 public:
  // Takes the time-out that is in force when the keeper is built.
  explicit TimeoutKeeper(TSerialPort& port)
      : m_port(port), m_timeoutMs(port.CSP_GetResponseTimeout()) {}
  // Runs on every exit from the enclosing scope, early returns included. That covers the return
  // into the dive path.
  ~TimeoutKeeper() { m_port.CSP_SetResponseTimeout(m_timeoutMs); }
  TimeoutKeeper(const TimeoutKeeper&) = delete;
  TimeoutKeeper& operator=(const TimeoutKeeper&) = delete;

 private:
  TSerialPort& m_port;
  int m_timeoutMs;
};

}  // namespace

// The unknown-unit time-out and chunk sizes are set first. If no profile matches, they stay, while
// the mode, duplex, line settings, address order and checksum keep whatever they were before.
void TSerialPort::SetSettingsByDevice(int deviceType, int model) {
  MessageBox::Guard("TSerialPort::SetSettingsByDevice:", [&] {
    CSP_SetResponseTimeout(kUnknownUnitTimeoutMs);
    CSP_SetMaxRead(kUnknownUnitChunk);
    CSP_SetMaxWrite(kUnknownUnitChunk);
    const std::optional<DeviceProfile> profile = FindDeviceProfile(deviceType, model);
    if (!profile) {
      return;
    }
    SetOperationMode(profile->mode);
    m_halfDuplex = profile->halfDuplex;
    SetPortSettings(profile->baudRate, profile->parity, 8, 1, 0);
    m_addressMsbFirst = profile->addressMsbFirst;
    // A profile with no checksum value keeps the port's current setting.
    m_dataPartChecksum = profile->dataPartChecksum.value_or(m_dataPartChecksum);
    CSP_SetMaxRead(profile->maxRead);
    CSP_SetMaxWrite(profile->maxWrite);
    CSP_SetResponseTimeout(profile->responseTimeoutMs);
  });
}

// Returns 1 when every waiting byte was read and 0 when fewer came. It returns -2 when the last
// byte is not the XOR of the rest, or when the answer begins with the request itself. It returns
// -1 for bad input, a failed open, or nothing waiting. The line is always 2400 baud here, whatever
// profile was set.
int TSerialPort::SendAndReceiveDiveStuff(int port, const std::uint8_t* request, int len,
                                         std::vector<std::uint8_t>& response) {
  return MessageBox::Guard("TSerialPort::SendAndReceiveDiveStuff:", -1, [&] {
    response.clear();
    if (len <= 0 || request == nullptr) {
      return -1;
    }
    FlushBuffers(0);
    SetPort(port);
    SetPortSettings(2400, 2, 8, 1, 0);
    if (!OpenPort()) {
      return -1;
    }
    std::vector<std::uint8_t> packet(request, request + len);
    packet.push_back(XorOf(request, static_cast<std::size_t>(len)));
    m_port->setRts(true);
    SendData(packet.data(), packet.size());
    Pause(kDiveSendMs);
    m_port->setRts(false);
    Pause(kDiveSettleMs);

    int result = -1;
    // Only bytes already waiting after the settle pause are read. An empty line leaves the result
    // at -1.
    if (const std::size_t waiting = m_port->bytesAvailable(); waiting > 0) {
      response.resize(waiting);
      const std::size_t got =
          m_port->read(response.data(), waiting, TimeoutOf(m_responseTimeoutMs));
      response.resize(got);
      result = got == waiting ? 1 : 0;
      // An empty answer is caught first, so size()-1 is never taken on zero bytes.
      const bool badChecksum =
          response.empty() || response.back() != XorOf(response.data(), response.size() - 1);
      const bool echo = response.size() >= static_cast<std::size_t>(len) &&
                        std::equal(request, request + len, response.begin());
      if (badChecksum || echo) {
        result = -2;
      }
    }
    // Reached only once the port has opened, so every opened attempt closes it again.
    ClosePort();
    return result;
  });
}

// Sends {5, 0, 36, 1} plus the checksum 32. Results 0 and -2 both give -1, as does an answer of 4
// bytes or fewer.
int TSerialPort::ReadDiveModel(int port, int& model) {
  const std::uint8_t request[] = {5, 0, kDiveModelAddress, 1};
  std::vector<std::uint8_t> answer;
  if (SendAndReceiveDiveStuff(port, request, sizeof request, answer) < 1 ||
      answer.size() <= kDiveModelIndex) {
    return -1;
  }
  model = answer[kDiveModelIndex];
  return 0;
}

int TSerialPort::ReadModelByte(int port, std::uint32_t address, int& model) {
  TPortSettings settings(m_settingsFile);
  const TPortSettings::Delays delays = settings.ReadDelays();
  if (m_storePortSettings) {
    settings.WriteMissingDelays();
  }
  // The connect time-out replaces the response time-out. GetDeviceModel's keeper puts the old one
  // back.
  CSP_SetResponseTimeout(delays.connectTimeoutMs);
  SetPort(port);
  // The open's result is not used. Whether the port is open is checked only after the open delay.
  OpenPort();
  Pause(delays.openDelayMs);
  if (!GetPortOpen()) {
    return -1;
  }
  Pause(delays.readDelayMs);
  std::uint8_t byte = 0;
  if (!CSP_ReadMem(address, 1, &byte)) {
    // Only a failed read closes the port. On success it is left open for the caller.
    ClosePort();
    return -1;
  }
  // Read as signed, so a byte of 0xFF gives -1.
  model = static_cast<std::int8_t>(byte);
  return 0;
}

// An expectedModel of -1 accepts any model. The result is 0 when found, -2 when another model
// answered, and -1 for no answer or an unknown type.
int TSerialPort::GetDeviceModel(int port, int deviceType, int& model, int expectedModel) {
  return MessageBox::Guard("TSerialPort::GetDeviceModel:", -1, [&] {
    const bool anyModel = expectedModel == -1;
    if (!anyModel) {
      ClosePort();
    }
    // The time-out in force before the attempt is the one to give back.
    TimeoutKeeper keeper(*this);
    if (!anyModel) {
      // This profile may be replaced in the switch below. Type 2 always is, and type 3 is for 14
      // and 15.
      SetSettingsByDevice(deviceType, expectedModel);
    }
    std::uint32_t address = kModelAddressR7;
    switch (deviceType) {
      case 0:
      case 1:
        address = kModelAddressP5;
        if (anyModel) {
          SetSettingsByDevice(deviceType, 1);
        }
        break;
      case 2:
        // Even with any model, type 2 takes model 91's profile unless 14 is expected.
        SetSettingsByDevice(2, expectedModel == 14 ? 14 : 91);
        break;
      case 3:
        // Here the dive result is returned as is. The model is not compared with the expected one,
        // and no port is remembered.
        if (expectedModel != 14 && expectedModel != 15) {
          return ReadDiveModel(port, model);
        }
        SetSettingsByDevice(3, 14);
        break;
      default:
        MessageBox::Show("Unknown device type: " + std::to_string(deviceType));
        return -1;
    }
    if (ReadModelByte(port, address, model) != 0) {
      return -1;
    }
    // The port stays open after a mismatch, and nothing is written.
    if (!anyModel && model != expectedModel) {
      return -2;
    }
    if (m_storePortSettings) {
      TPortSettings(m_settingsFile).WriteLastGoodPort(port);
    }
    return 0;
  });
}
