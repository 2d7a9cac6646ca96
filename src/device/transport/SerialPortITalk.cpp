// SPDX-License-Identifier: LGPL-3.0-or-later
// iTalk request/response, package ids and the unit's error statuses.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "device/log/TLog.h"
#include "device/transport/ByteDump.h"
#include "device/transport/ITalkAssembler.h"
#include "device/transport/ITalkErrors.h"
#include "device/transport/SerialPort.h"
#include "toolkit/MessageBox.h"

using Halvo::SwToolkit::MessageBox;

namespace {

// The unit expects the ids 1 to 100 in turn, whichever port object sends them.
std::atomic<int> g_packageCounter{TSerialPort::kFirstPackageId};

// The load and store wrap the last id back to the first, so 100 is followed by 1.
void AdvancePackageCounter() {
  const int id = g_packageCounter.load();
  g_packageCounter.store(id >= TSerialPort::kLastPackageId ? TSerialPort::kFirstPackageId : id + 1);
}

}  // namespace

// The id the next send will carry. Reading it does not advance the counter.
int TSerialPort::NextPackageId() {
  return g_packageCounter.load();
}

void TSerialPort::LogITalkPackage(const char* title, std::int16_t id, std::uint8_t command,
                                  const std::uint8_t* data, std::size_t len) {
  if (!Listening()) {
    return;
  }
  Log(title);
  Log("PackageID=", id);
  Log("Command=", command);
  Log("Datalen=", len);
  Log("Data:");
  LogDump(data, len);
}

// The counter moves on only after an accepted reply. After a failure, the next send reuses the
// same id.
bool TSerialPort::SendAndReceiveITK(iTalkData& reply, std::uint8_t command,
                                    const std::uint8_t* data, int len) {
  return MessageBox::Guard("TSerialPort::SendAndReceiveITK:", false, [&] {
    FlushBuffers(0);
    const auto id = static_cast<std::int16_t>(g_packageCounter.load());
    iTalkData request;
    request.PackageID = id;
    request.Command = command;
    request.Data = data;
    request.Datalen = len;
    iTalkFrame frame;
    std::vector<std::uint8_t> package;
    // A failure to frame or send returns false before anything is logged.
    if (!frame.SetITalkData(request) || !frame.GetPackage(package) ||
        !SendData(package.data(), package.size())) {
      return false;
    }
    LogITalkPackage("iTalk package sent:", id, command, data, static_cast<std::size_t>(len));
    // The unit answers with the negated id.
    if (!WaitForITKPackage(static_cast<std::int16_t>(-id), reply)) {
      return false;
    }
    AdvancePackageCounter();
    return true;
  });
}

// Each byte has its own response time-out. A time-out at any point logs what was gathered,
// flushes, and fails. A complete frame that is not accepted is dropped, and the wait starts over.
bool TSerialPort::WaitForITKPackage(std::int16_t expectedId, iTalkData& reply) {
  return MessageBox::Guard("TSerialPort::WaitForITKPackage:", false, [&] {
    ITalkAssembler received;
    iTalkFrame frame;
    for (;;) {
      std::uint8_t byte = 0;
      if (m_port->read(&byte, 1, TimeoutOf(m_responseTimeoutMs)) != 1) {
        Log("Timeout waiting for ITK package");
        if (received.Received() == 0) {
          Log("No bytes dumped");
        } else {
          Log("Dumped bytes (", received.Received(), ") are:");
          LogDump(received.Bytes().data(), received.Bytes().size());
        }
        FlushBuffers(0);
        return false;
      }
      if (!received.Add(byte, frame)) {
        continue;
      }
      if (received.Skipped() > 0) {
        Log("Dumped bytes in begin of data (", received.Skipped(), "):");
        LogDump(received.SkippedBytes(), received.KeptSkipped());
      }
      // The received package is logged only while the log window is visible.
      if (m_log->GetWinVisible()) {
        LogITalkPackage("iTalk Package received:", frame.PackageID(), frame.Command(), frame.Data(),
                        static_cast<std::size_t>(frame.DataLength()));
      }
      // Memory answers carry id 0; command answers the id they were asked for.
      const bool accepted = frame.Command() == kCSPInITalkCommand ? frame.PackageID() == 0
                                                                  : frame.PackageID() == expectedId;
      if (accepted) {
        // Input left after the accepted frame is flushed before the reply is decoded.
        FlushBuffers(0);
        return frame.GetiTalkData(reply);
      }
      received.Clear();
    }
  });
}

// len gives both the request length and the room in response.
int TSerialPort::iTalkRilo(std::uint8_t command, int service, const std::uint8_t* request, int& len,
                           std::uint8_t* response) {
  return iTalkRilo(command, service, request, len, len, response);
}

int TSerialPort::iTalkRilo(std::uint8_t command, int /*service*/, const std::uint8_t* request,
                           int requestLen, int& len, std::uint8_t* response) {
  return MessageBox::Guard("TSerialPort::iTalkRilo:", -1, [&] {
    // Cleared on every call, so a nonzero value afterwards comes from this exchange's status.
    m_lastITalkError = 0;
    if (requestLen < 0 || len < 0 || (requestLen > 0 && request == nullptr) ||
        (len > 0 && response == nullptr)) {
      return -1;
    }
    iTalkData reply;
    if (!SendAndReceiveITK(reply, command, request, requestLen)) {
      return -1;
    }
    return ApplyRiloReply(command, reply, len, response);
  });
}

// A status reply gives 0 with len 0 when the status is 0, and -1 otherwise. With len 10, a 12-byte
// download answer copies 10. Any other 12-byte answer sets len to 12 and returns -1 without
// copying.
int TSerialPort::ApplyRiloReply(std::uint8_t command, const iTalkData& reply, int& len,
                                std::uint8_t* response) {
  if (const std::optional<std::uint8_t> status = StatusOf(reply)) {
    if (!AcceptStatus(*status)) {
      return -1;
    }
    len = 0;
    return 0;
  }
  // A download answer may be cut to what the caller has room for; any answer is copied
  // only as far as it goes.
  if (reply.Datalen <= len || command == kDownloadCommand) {
    const int copied = std::min(reply.Datalen, len);
    // An empty copy skips memcpy, so a null response with len 0 is never written to.
    if (copied > 0) {
      std::memcpy(response, reply.Data, static_cast<std::size_t>(copied));
    }
    len = copied;
    return 0;
  }
  len = reply.Datalen;
  Log("iTalkRilo: Response CSPData longer than expected!");
  return -1;
}

std::optional<std::uint8_t> TSerialPort::StatusOf(const iTalkData& reply) {
  // A 2-byte data answer that starts with kStatusMark is always read as a status.
  if (reply.Datalen == 2 && reply.Data != nullptr && reply.Data[0] == kStatusMark) {
    return reply.Data[1];
  }
  return std::nullopt;
}

bool TSerialPort::AcceptStatus(std::uint8_t code) {
  if (code == 0) {
    return true;
  }
  // Code 5, for example, becomes kStatusMark*256+5.
  m_lastITalkError = kStatusMark * 256 + code;
  if (m_logITalkErrors && Listening()) {
    std::string text;
    // The text is built only so that GetITALKErrorString logs it.
    GetITALKErrorString(m_lastITalkError, text);
  }
  return false;
}

void TSerialPort::GetITALKErrorString(int code, std::string& text) {
  text = ITalkErrorText(code);
  Log(text);
}
