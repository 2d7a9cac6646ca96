// SPDX-License-Identifier: LGPL-3.0-or-later
#include "device/commands/TP5Device.h"

#include <algorithm>
#include <cstdio>

#include "device/commands/MemoryMap.h"
#include "device/transport/SerialPort.h"
#include "toolkit/Diagnostics.h"
#include "toolkit/MessageBox.h"

namespace {

using Halvo::SwToolkit::MessageBox;

// Default handler that the constructor installs for the local log: the text goes to
// MessageBox::Show, called through MessageBox::Guard under this function's own label.
void ShowMessage(const std::string& text) {
  MessageBox::Guard("TP5Device::LocalLog: ", [&] { MessageBox::Show(text); });
}

}  // namespace

// m_localLog is set in the initializer list before the body runs, so a failure while configuring
// the port can already be reported. Guarded's result is dropped, so the object is built even when
// the settings fail.
TP5Device::TP5Device(TSerialPort* port) : m_port(port), m_localLog(ShowMessage) {
  Guarded("TP5Device::TP5Device:", [this] {
    m_port->SetPortSettings(kBaudRate, 0, 8, 1, 0);
    m_port->SetOperationMode(kOperationMode);
    // These limits stay on the port for every later call; only CompactGDB changes the time-out,
    // and only for its one command.
    m_port->CSP_SetResponseTimeout(kResponseTimeoutMs);
    m_port->CSP_SetMaxRead(kMaxTransfer);
    m_port->CSP_SetMaxWrite(kMaxTransfer);
    return 0;
  });
}

// Refuses a negative address, a count of 0 or less, or a null destination before touching the
// port; the port's true or false becomes 0 or -1.
int TP5Device::ReadBytes(int address, int count, std::uint8_t* destination) {
  return Guarded("TP5Device::ReadBytes:", [&] {
    if (address < 0 || count <= 0 || destination == nullptr) {
      return -1;
    }
    return m_port->CSP_ReadMem(static_cast<std::uint32_t>(address), count, destination) ? 0 : -1;
  });
}

// Unlike ReadBytes, a count of 0 passes, with data allowed to be null, and goes to the port
// unchanged.
int TP5Device::WriteBytes(int address, int count, const std::uint8_t* data) {
  return Guarded("TP5Device::WriteBytes:", [&] {
    if (address < 0 || count < 0 || (count > 0 && data == nullptr)) {
      return -1;
    }
    return m_port->CSP_WriteMemory(static_cast<std::uint32_t>(address), data, count) ? 0 : -1;
  });
}

int TP5Device::GetSerialNumber(std::string& text) {
  return Guarded("TP5Device::GetSerialNumber:", [&] {
    std::uint8_t bytes[R7Memory::kSerialNumberSize] = {};
    if (ReadBytes(R7Memory::kSerialNumber, R7Memory::kSerialNumberSize, bytes) != 0) {
      return -1;
    }
    // Each byte gives at most three digits (255), so four groups need 12 characters plus the
    // terminator and always fit in 16.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02u%02u%02u%02u", bytes[0], bytes[1], bytes[2],
                  bytes[3]);
    text = buffer;
    return 0;
  });
}

int TP5Device::GetModel(int& model) {
  return Guarded("TP5Device::GetModel:", [&] {
    std::uint8_t byte = 0;
    if (ReadBytes(R7Memory::kModel, 1, &byte) != 0) {
      return -1;
    }
    // The byte is signed, and -1 names no model: a unit that holds it is not identified.
    const int code = static_cast<std::int8_t>(byte);
    if (code == kNoModel) {
      return -1;
    }
    model = code;
    return 0;
  });
}

// The flag write's result is ignored, and kCompactionDone is written only when the compaction
// command succeeded. The return value is the command's own result.
int TP5Device::CompactGDB(int timeoutMs) {
  return Guarded("TP5Device::CompactGDB", [&] {
    const std::uint8_t one = 1;
    WriteBytes(R7Memory::kCompactionFlag, 1, &one);
    m_port->CSP_SetResponseTimeout(timeoutMs);
    Bytes answer;
    // Empty request and no room for an answer: only whether the exchange succeeds counts.
    const int result = iTalkCommand(R7Command::kCompactGDB, {}, 0, answer);
    // The normal time-out is restored before the result is looked at, so a failed compaction does
    // not leave later commands waiting timeoutMs.
    m_port->CSP_SetResponseTimeout(kResponseTimeoutMs);
    if (result == 0) {
      WriteBytes(R7Memory::kCompactionDone, 1, &one);
    }
    return result;
  });
}

// Not wrapped in Guarded: an exception reaches the caller's Guarded. length goes in as the room
// and comes back as what the unit sent. A reported length is clamped to 0 .. capacity, so with
// capacity 26 a report of 30 keeps 26 bytes and a report of -2 keeps none. On failure the answer
// is left empty.
int TP5Device::iTalkCommand(std::uint8_t command, const Bytes& request, int capacity,
                            Bytes& answer) {
  answer.assign(static_cast<std::size_t>(capacity), 0);
  int length = capacity;
  if (m_port->iTalkRilo(command, 0, request.data(), static_cast<int>(request.size()), length,
                        answer.data()) != 0) {
    answer.clear();
    return -1;
  }
  answer.resize(static_cast<std::size_t>(std::max(0, std::min(length, capacity))));
  return 0;
}

// A handler cleared through SetLocalLog drops the text silently.
void TP5Device::LocalLog(const std::string& text) {
  if (m_localLog) {
    m_localLog(text);
  }
}

// Goes to the debug trace with a newline and never to the local log, so the user does not see it.
void TP5Device::Note(const std::string& text) {
  Halvo::DebugTrace() << text << "\n";
}
