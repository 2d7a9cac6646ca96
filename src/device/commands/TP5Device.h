// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/Guarded.h"

class TSerialPort;

// A wrist unit of the P5 family, and what the R7 family shares with it: the line settings,
// raw memory reads and writes, serial number and model. A device object lives for one call
// of the library over the library's one transport, which it borrows; it keeps nothing
// between calls and never opens or closes the port itself.
//
// Every operation returns 0 (or a count or id) on success and -1 on failure; an exception
// from below is reported through the local log with the operation's name and becomes -1.
class TP5Device {
 public:
  using LogHandler = std::function<void(const std::string&)>;
  using Bytes = std::vector<std::uint8_t>;

  static constexpr int kBaudRate = 115200;
  static constexpr int kOperationMode = 2;  // CSP carried in iTalk
  static constexpr int kResponseTimeoutMs = 5000;
  static constexpr int kMaxTransfer = 50;
  // The model byte 0xFF: read as a signed byte it is the failure value, so no unit has it.
  static constexpr int kNoModel = -1;

  // Configures the transport for the unit; does not open the port.
  explicit TP5Device(TSerialPort* port);
  virtual ~TP5Device() = default;
  TP5Device(const TP5Device&) = delete;
  TP5Device& operator=(const TP5Device&) = delete;

  // Where failures are reported; by default the library's message-box hook.
  void SetLocalLog(LogHandler handler) { m_localLog = std::move(handler); }

  int ReadBytes(int address, int count, std::uint8_t* destination);
  int WriteBytes(int address, int count, const std::uint8_t* data);
  // The four serial-number bytes as decimal groups of at least two digits: 05 12 00 63 give
  // "05180099"; a byte of 100 or more gives a group of three.
  int GetSerialNumber(std::string& text);
  // The model code, a signed byte. A byte of 0xFF (kNoModel) names no model and fails
  // like a failed read.
  int GetModel(int& model);
  // Memory compaction after route changes; the command may take long, hence its time-out.
  int CompactGDB(int timeoutMs);

  TSerialPort& Port() { return *m_port; }

 protected:
  // One iTalk command of the unit: request words as they go on the wire, room for
  // `capacity` answer bytes; `answer` holds what came. 0 or -1.
  int iTalkCommand(std::uint8_t command, const Bytes& request, int capacity, Bytes& answer);

  void LocalLog(const std::string& text);
  // A trace line in the error log about an answer the unit should not have given (not
  // shown to the user).
  void Note(const std::string& text);

  // Runs an operation's body; an exception that escapes it is reported through the local
  // log as the operation's label, a blank and the exception's message, and gives -1.
  template <class Body>
  int Guarded(const char* label, Body&& body) {
    const auto report = [this, label](const char* message) {
      LocalLog(std::string(label) + " " + message);
    };
    return Halvo::SwToolkit::Guarded(-1, report, std::forward<Body>(body));
  }

 private:
  TSerialPort* m_port;
  LogHandler m_localLog;
};
