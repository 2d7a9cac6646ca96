// SPDX-License-Identifier: LGPL-3.0-or-later
// Port control, raw byte exchange and the CSP request/response of TSerialPort.
#include "device/transport/SerialPort.h"

#include <algorithm>
#include <cstring>

#include "device/frames/CSPFrame.h"
#include "device/log/TLog.h"
#include "device/transport/ByteDump.h"
#include "platform/ProgramPaths.h"
#include "platform/serial/PortInfo.h"
#include "platform/serial/PosixCommPort.h"
#include "toolkit/MessageBox.h"

using Halvo::Communication::CommPort;
using Halvo::SwToolkit::MessageBox;

namespace {

constexpr int kLogRowsInWindow = 1000;
// How long RTS stays up after a byte-vector request, so that the unit sees it whole.
constexpr int kVectorSendMs = 100;

// The first port object of the process makes the POSIX port the comm-port implementation.
std::unique_ptr<CommPort> MakeCommPort() {
  // A function-local static is initialized once, even when threads race, so registration happens
  // before the first CommPort is built and never again; the comma yields true.
  static const bool registered = (Halvo::Communication::RegisterPosixCommPorts(), true);
  (void)registered;
  return std::make_unique<CommPort>();
}

}  // namespace

// Every transport pause goes through the clock, so a clock given to SetClock can replace real
// waits.
void TSerialPort::Pause(int ms) {
  m_clock->Pause(ms);
}

void TSerialPort::SetClock(TransportClock* clock) {
  // The pointer is not owned, so a clock passed in must outlive its use by this object.
  m_clock = clock != nullptr ? clock : &TransportClock::Real();
}

unsigned long TSerialPort::TimeoutOf(int ms) {
  return static_cast<unsigned long>(std::max(ms, 0));
}

// The settings path is the running program's. SetDefaults then stores COM 1 and 9600 8N1, calling
// SetPortSettings while the port is still closed.
TSerialPort::TSerialPort()
    : m_port(MakeCommPort()),
      m_log(std::make_unique<TLog>()),
      m_settingsFile(Halvo::Platform::ProgramPaths::ForRunningProgram().SettingsFile()) {
  SetDefaults();
}

TSerialPort::~TSerialPort() {
  MessageBox::Guard("TSerialPort::~TSerialPort:", [&] {
    // Detaching first stops Notify calls from reaching an object that is being destroyed while the
    // port closes.
    m_port->detach(this);
    ClosePort();
  });
}

bool TSerialPort::Listening() const {
  return m_log->Listening();
}

void TSerialPort::AddToLog(const std::string& line) {
  m_log->AddToLog(line);
}

void TSerialPort::LogDump(const std::uint8_t* bytes, std::size_t count) {
  if (!Listening()) {
    return;  // a dump formats every byte; not worth it for lines that go nowhere
  }
  for (const std::string& line : DumpLines(bytes, count)) {
    AddToLog(line);
  }
}

std::string TSerialPort::PortName(int number) const {
  // COM 12 gives "\\.\COM12"; open and probe both use this name.
  return "\\\\.\\COM" + std::to_string(number);
}

void TSerialPort::SetDefaults() {
  MessageBox::Guard("TSerialPort::SetDefaults:", [&] {
    // m_halfDuplex is set before SetPortSettings, which reads it when it sets the handshake.
    m_halfDuplex = false;
    SetPort(1);
    SetPortSettings(9600, 0, 8, 1, 0);
    m_cspRetries = 1;
    m_operationMode = ModeCSP;
    m_maxRead = 1000;
    m_maxWrite = 1000;
    m_log->SetMaxRowsInWindow(kLogRowsInWindow);
    m_responseTimeoutMs = 5000;
    m_storePortSettings = true;
    m_dataPartChecksum = true;
    m_addressMsbFirst = false;
  });
}

void TSerialPort::SetPort(int number) {
  // The number is stored zero-based with no range check, so GetPort() gives it back as passed. It
  // takes effect at the next OpenPort.
  m_portIndex = number - 1;
  Log("COM Port set to ", number);
}

bool TSerialPort::OpenPort() {
  return MessageBox::Guard("TSerialPort::OpenPort:", false, [&] {
    // Closing first lets a call switch ports or reopen the same one; the 1 ms flush then drops
    // bytes left from before.
    ClosePort();
    if (!m_port->open(PortName(GetPort()).c_str())) {
      Log("Failed to open COM Port COM", GetPort());
      return false;
    }
    Log("COM Port COM", GetPort(), " opened");
    FlushBuffers(1);
    return true;
  });
}

void TSerialPort::ClosePort() {
  // On a closed port nothing happens and nothing is logged, so the destructor and OpenPort can
  // call this freely.
  if (m_port->isOpen()) {
    m_port->close();
    Log("COM Port closed");
  }
}

bool TSerialPort::GetPortOpen() const {
  return m_port->isOpen();
}

bool TSerialPort::IsPortAvailable(int number) {
  return m_port->probe(PortName(number).c_str());
}

void TSerialPort::FlushBuffers(std::uint8_t ms) {
  // Pausing before the purge also discards bytes that arrive during the wait.
  Pause(ms);
  m_port->purge();
  Log("Buffers flushed");
}

bool TSerialPort::SetPortSettings(int baudRate, int parity, int dataBits, int stopBits,
                                  int handshake) {
  return MessageBox::Guard("TSerialPort::SetPortSettings:", false, [&] {
    static constexpr struct {
      char letter;
      const char* text;
      CommPort::Parity value;
    } kParities[] = {{'N', ", pNone", CommPort::ParNone},
                     {'E', ", pEven", CommPort::ParEven},
                     {'O', ", pOdd", CommPort::ParOdd}};
    // Baud rate and data bits are stored unchecked. A refused parity, stop-bit or handshake value
    // leaves the previous one stored.
    m_baudRate = baudRate;
    m_dataBits = dataBits;
    const bool parityKnown = parity >= 0 && parity <= 2;
    if (parityKnown) {
      m_parity = kParities[parity].letter;
    } else {
      Log("Invalid parity value");
    }
    if (stopBits == 1 || stopBits == 2) {
      m_stopBits = stopBits;
    } else {
      Log("Invalid stop bits value");
    }
    const char* handshakeText = "";
    if (handshake == 0 || handshake == 2) {
      m_handshake = static_cast<std::uint8_t>(handshake);
      handshakeText = handshake == 0 ? ", hNone" : ", hSoftware";
    } else {
      Log("Invalid handshake value");
    }
    // What was asked for, the values refused above included.
    Log("Port settings: ", baudRate, parityKnown ? kParities[parity].text : "", ", ", dataBits,
        ", ", stopBits, handshakeText);

    // This maps the stored letter back, not the argument, so after a refused parity the line keeps
    // the previous parity.
    CommPort::Parity lineParity = CommPort::ParNone;
    for (const auto& known : kParities) {
      if (known.letter == m_parity) {
        lineParity = known.value;
      }
    }
    const bool configured =
        m_port->setConfiguration(m_baudRate, static_cast<std::uint8_t>(m_dataBits), lineParity,
                                 m_stopBits == 2 ? CommPort::Stop2 : CommPort::Stop1);
    // The units have no flow control; "software" only names what the caller asked for.
    const bool handshaking = m_port->setHandshaking(CommPort::HandShakeOff, m_halfDuplex, 0, 0);
    // True only when the port accepted both the line format and the handshake.
    return configured && handshaking;
  });
}

void TSerialPort::SetOperationMode(int mode) {
  // Only 1 to 3 are kept; any other value is logged and the mode stays as it was.
  if (mode < ModeCSP || mode > ModeVector) {
    Log("Invalid operation mode ", mode);
    return;
  }
  m_operationMode = static_cast<std::uint8_t>(mode);
}

void TSerialPort::CSP_SetMaxRead(int maxRead) {
  m_maxRead = maxRead;
  Log("MaxRead value changed to ", maxRead);
}

void TSerialPort::CSP_SetMaxWrite(int maxWrite) {
  m_maxWrite = maxWrite;
  Log("MaxWrite value changed to ", maxWrite);
}

void TSerialPort::CSP_SetResponseTimeout(int timeoutMs) {
  m_responseTimeoutMs = timeoutMs;
  Log("Response timeout changed to ", timeoutMs);
}

void TSerialPort::CSP_SetRetries(int retries) {
  // Negative counts clamp to 0, which still gives one attempt, since SendAndReceiveCSP tries
  // retries + 1 times.
  m_cspRetries = std::max(retries, 0);
}

void TSerialPort::Notify(const CommPort::EventSet& events) {
  // Only the arrival of characters is passed on, and only when a callback is set; the count is
  // what is waiting at that moment.
  if (events.has(CommPort::EventSet::RxChar) && m_dataCallback) {
    m_dataCallback(m_port->bytesAvailable());
  }
}

bool TSerialPort::SendData(const std::uint8_t* data, std::size_t len) {
  return MessageBox::Guard("TSerialPort::SendData:", false, [&] {
    // Empty or null input fails before the port is touched, and the dump is logged only after a
    // successful write.
    if (len == 0 || data == nullptr) {
      Log("SendData Error: No data");
      return false;
    }
    if (!m_port->write(data, len)) {
      Log("Data send failed");
      return false;
    }
    Log("Data sent successfully:");
    LogDump(data, len);
    return true;
  });
}

bool TSerialPort::ReceiveBytes(std::size_t count, int timeoutMs,
                               std::vector<std::uint8_t>& buffer) {
  return MessageBox::Guard("TSerialPort::ReceiveBytes:", false, [&] {
    // The buffer is cleared on every failure, so callers see either exactly count bytes or none.
    // For a count of 10 with 4 arriving, the log shows "4 of 10 received:" followed by those 4
    // bytes.
    buffer.clear();
    if (count == 0) {
      return false;
    }
    buffer.resize(count);
    const std::size_t received = m_port->read(buffer.data(), count, TimeoutOf(timeoutMs));
    if (received == count) {
      Log("Bytes received:");
      LogDump(buffer.data(), count);
      return true;
    }
    Log("TIMEOUT WAITING FOR BYTES");
    if (received == 0) {
      Log("0 of ", count, " received");
    } else {
      Log(received, " of ", count, " received:");
      LogDump(buffer.data(), received);
    }
    buffer.clear();
    return false;
  });
}

bool TSerialPort::BuildCSPPackage(std::uint8_t command, const std::uint8_t* data, int len,
                                  std::vector<std::uint8_t>& package) {
  TCSPFrame frame;
  // The checksum option is set before the data so the package is built with it; the bytes are
  // copied out because the frame is local.
  frame.SetDataOnlyChecksum(m_dataPartChecksum);
  if (frame.SetCSPData(command, data, len) != 0) {
    return false;
  }
  const std::uint8_t* bytes = frame.GetCSPPackage();
  if (bytes == nullptr) {
    return false;
  }
  package.assign(bytes, bytes + frame.GetCSPPackageLength());
  return true;
}

bool TSerialPort::ExchangeCSP(const std::vector<std::uint8_t>& request,
                              std::vector<std::uint8_t>& answer, int answerLength) {
  if (!SendData(request.data(), request.size())) {
    return false;
  }
  // The awaited wire length is the data length plus the CSP overhead, all within the response
  // time-out, and a short answer fails the attempt.
  return ReceiveBytes(static_cast<std::size_t>(answerLength) + TCSPFrame::kOverhead,
                      m_responseTimeoutMs, answer);
}

int TSerialPort::SendAndReceiveCSP(std::uint8_t command, const std::uint8_t* data, int len,
                                   std::uint8_t* dest, int destLen) {
  return MessageBox::Guard("TSerialPort::SendAndReceiveCSP:", -1, [&] {
    // Rejects negative lengths, null buffers with a positive length, and answers longer than a CSP
    // package can carry.
    if (len < 0 || (len > 0 && data == nullptr) || destLen < 0 ||
        destLen > TCSPFrame::kMaxDataLength || (destLen > 0 && dest == nullptr)) {
      return -1;
    }
    // The request is built once and resent unchanged on each attempt.
    std::vector<std::uint8_t> wire;
    if (!BuildCSPPackage(command, data, len, wire)) {
      return -1;
    }
    TCSPFrame response;
    response.SetDataOnlyChecksum(m_dataPartChecksum);

    Log("----SEND/RECEIVE CSP MESSAGE START----");
    FlushBuffers(0);
    bool answered = false;
    std::vector<std::uint8_t> answer;
    // With m_cspRetries at 1 there are two attempts. The loop stops at the first answer the frame
    // accepts (CSP_SetData returns 0), and each retry flushes first so a late answer to the
    // previous attempt is not taken as this one's.
    for (int attempt = 0; attempt <= m_cspRetries && !answered; ++attempt) {
      if (attempt > 0) {
        Log("----RETRY ", attempt, "....----");
        FlushBuffers(0);
      }
      if (!ExchangeCSP(wire, answer, destLen)) {
        continue;
      }
      answered = response.CSP_SetData(answer.data(), static_cast<int>(answer.size())) == 0;
      if (!answered) {
        Log("----INVALID CSP RESPONSE RECEIVED:");
      }
    }
    // The answer's length was checked against destLen when it was taken apart.
    if (answered && destLen > 0) {
      std::memcpy(dest, response.Data(), std::min<std::size_t>(response.DataLength(), destLen));
    }
    Log("----CSP SEND/RECEIVE END----");
    return answered ? 0 : -1;
  });
}

int TSerialPort::SendAndReceiveVector(const std::uint8_t* request, int len) {
  return MessageBox::Guard("TSerialPort::SendAndReceiveVector:", -1, [&] {
    // Old bytes are flushed, then RTS goes up for the send and stays up kVectorSendMs after it;
    // RTS is dropped again even when the send fails.
    FlushBuffers(1);
    m_port->setRts(true);
    // A len of 0 or less skips SendData and counts as not sent.
    const bool sent = len > 0 && SendData(request, static_cast<std::size_t>(len));
    Pause(kVectorSendMs);
    m_port->setRts(false);
    std::vector<std::uint8_t> answer;
    if (!sent || !ReceiveBytes(1, m_responseTimeoutMs, answer)) {
      return -1;
    }
    // The byte is returned as 0 to 255, so -1 cannot be confused with an answer.
    return static_cast<int>(answer[0]);
  });
}

void TSerialPort::GetAvailablePorts(std::vector<std::string>& list, bool numbersOnly,
                                    bool withBluetooth, bool plain) {
  MessageBox::Guard("TSerialPort::GetAvailablePorts:", [&] {
    // The lambda lets the list code probe each port number through this object's comm port.
    Halvo::Communication::GetAvailablePorts(list, numbersOnly, withBluetooth, plain,
                                            Halvo::Communication::PortNames::ForRunningProgram(),
                                            [this](int number) { return IsPortAvailable(number); });
  });
}
