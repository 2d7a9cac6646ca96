// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/frames/iTalkFrame.h"
#include "device/log/LogLine.h"
#include "device/transport/TransportClock.h"
#include "platform/comm/CommPort.h"

class TLog;

// The one object through which the device classes talk to the wrist unit. It owns the comm
// port and the communication log, holds the line settings and the limits of the memory
// protocol, and offers the exchanges the command layer needs: raw send and timed receive,
// CSP request/response with retries, chunked CSP memory reads and writes, iTalk
// request/response with package ids, and the table of line settings per device model.
//
// Failures are results: bool, -1 or an empty buffer, with the reason in the log. No
// operation throws; an exception from below (no memory left) is reported through the
// message-box hook with the operation's label and turns into the failure result.
//
// Used from one thread at a time. The iTalk package counter is shared by all objects of the
// process, as the unit expects ids 1 to 100 in turn from whoever talks to it.
class TSerialPort
    : public Halvo::SwToolkit::IObserver<const Halvo::Communication::CommPort::EventSet&> {
 public:
  // How memory requests travel.
  enum OperationMode : std::uint8_t {
    ModeCSP = 1,         // bare CSP packages
    ModeCSPInITalk = 2,  // CSP packages carried in iTalk command 0xF3
    ModeVector = 3,      // one byte per request, 4- or 5-byte vectors
  };

  static constexpr std::uint8_t kCSPInITalkCommand = 0xF3;
  static constexpr std::uint8_t kStatusMark = 0x80;
  static constexpr std::uint8_t kDownloadCommand = 'D';
  static constexpr int kFirstPackageId = 1;
  static constexpr int kLastPackageId = 100;

  TSerialPort();
  ~TSerialPort() override;
  TSerialPort(const TSerialPort&) = delete;
  TSerialPort& operator=(const TSerialPort&) = delete;

  // --- Port control ---
  void SetDefaults();
  // COM number of the port to open next (and of the open one).
  void SetPort(int number);
  int GetPort() const { return m_portIndex + 1; }
  bool OpenPort();
  void ClosePort();
  bool GetPortOpen() const;
  bool IsPortAvailable(int number);
  // Waits ms (0..255), then discards everything received so far.
  void FlushBuffers(std::uint8_t ms);
  // parity 0 none, 1 even, 2 odd; stopBits 1 or 2; handshake 0 none, 2 software (the line
  // itself never uses a handshake).
  bool SetPortSettings(int baudRate, int parity, int dataBits, int stopBits, int handshake);

  void SetOperationMode(int mode);
  void CSP_SetMaxRead(int maxRead);
  void CSP_SetMaxWrite(int maxWrite);
  void CSP_SetResponseTimeout(int timeoutMs);
  void CSP_SetRetries(int retries);
  void SetAddressMsbFirst(bool msbFirst) { m_addressMsbFirst = msbFirst; }
  void SetDataPartChecksum(bool dataPartOnly) { m_dataPartChecksum = dataPartOnly; }
  // Takes effect at the next SetPortSettings.
  void SetHalfDuplex(bool halfDuplex) { m_halfDuplex = halfDuplex; }
  void SetLogITalkErrors(bool log) { m_logITalkErrors = log; }
  void SetStorePortSettings(bool store) { m_storePortSettings = store; }

  int GetOperationMode() const { return m_operationMode; }
  int CSP_GetMaxRead() const { return m_maxRead; }
  int CSP_GetMaxWrite() const { return m_maxWrite; }
  int CSP_GetResponseTimeout() const { return m_responseTimeoutMs; }
  int CSP_GetRetries() const { return m_cspRetries; }
  int GetBaudRate() const { return m_baudRate; }
  char GetParity() const { return m_parity; }
  int GetDataBits() const { return m_dataBits; }
  int GetStopBits() const { return m_stopBits; }
  int GetHandshake() const { return m_handshake; }
  bool GetAddressMsbFirst() const { return m_addressMsbFirst; }
  bool GetDataPartChecksum() const { return m_dataPartChecksum; }
  bool GetHalfDuplex() const { return m_halfDuplex; }
  bool GetStorePortSettings() const { return m_storePortSettings; }
  // Code (0x80NN) of the unit's last iTalk error status, 0 when the last call had none.
  int GetLastITalkError() const { return m_lastITalkError; }

  // --- Byte exchange ---
  bool SendData(const std::uint8_t* data, std::size_t len);
  // Exactly count bytes within timeoutMs for the whole count, into buffer; false (buffer
  // emptied) when fewer came.
  bool ReceiveBytes(std::size_t count, int timeoutMs, std::vector<std::uint8_t>& buffer);

  // --- CSP ---
  // One CSP request and its answer of destLen data bytes, repeated up to the retry count.
  // 0 on success (the answer's data part in dest), -1 on failure.
  int SendAndReceiveCSP(std::uint8_t command, const std::uint8_t* data, int len, std::uint8_t* dest,
                        int destLen);
  // count bytes of the unit's memory in chunks of at most MaxRead; null on failure.
  std::unique_ptr<std::uint8_t[]> CSP_ReadMemory(std::uint32_t address, int count);
  bool CSP_ReadMem(std::uint32_t address, int count, std::uint8_t* dest);
  bool CSP_WriteMemory(std::uint32_t address, const std::uint8_t* src, int count);
  // A byte-vector request answered by one byte: the byte, or -1.
  int SendAndReceiveVector(const std::uint8_t* request, int len);

  // --- iTalk ---
  // Sends an iTalk package with the next package id and waits for its answer.
  bool SendAndReceiveITK(iTalkData& reply, std::uint8_t command, const std::uint8_t* data, int len);
  // Reads until an answer package arrives: command 0xF3 with id 0, or any other command with
  // expectedId. False when the line goes quiet for the response time-out first.
  bool WaitForITKPackage(std::int16_t expectedId, iTalkData& reply);
  // The command layer's iTalk call. len is the request length on entry and the answer
  // length on return; response must hold len bytes. 0 on success, -1 on failure (a status
  // from the unit leaves its code in GetLastITalkError()). A 'D' answer longer than len is
  // cut to len; every other answer longer than len is a failure.
  int iTalkRilo(std::uint8_t command, int service, const std::uint8_t* request, int& len,
                std::uint8_t* response);
  // The same for a request shorter than the answer it asks for: requestLen bytes are sent;
  // len is the room in response on entry and the answer length on return.
  int iTalkRilo(std::uint8_t command, int service, const std::uint8_t* request, int requestLen,
                int& len, std::uint8_t* response);
  void GetITALKErrorString(int code, std::string& text);

  // --- Other families ---
  // The dive units' exchange at 2400 baud, odd parity, on the given port: 1 when the whole
  // answer came, 0 when it came short, -1 for no answer, -2 for a bad checksum or an echo.
  int SendAndReceiveDiveStuff(int port, const std::uint8_t* request, int len,
                              std::vector<std::uint8_t>& response);
  // Line settings, mode and limits for a device type and model code.
  void SetSettingsByDevice(int deviceType, int model);

  // Present ports in ascending number, "COM<n>" (or the number alone), Bluetooth ports only
  // when asked for; unless plain, " (bluetooth)" and " (busy)" mark them.
  void GetAvailablePorts(std::vector<std::string>& list, bool numbersOnly, bool withBluetooth,
                         bool plain);
  // One attempt to reach a unit on a port and read its model code: 0 found (the model
  // matches, or expectedModel is -1 for any), -1 no answer, -2 another model answered.
  // The port stays open after 0 and -2.
  int GetDeviceModel(int port, int deviceType, int& model, int expectedModel);

  // The settings file whose "Port Settings" the search reads and writes: the running
  // program's, which also names the ports ("Port Names").
  const std::filesystem::path& GetSettingsFile() const { return m_settingsFile; }

  TLog& GetLog() { return *m_log; }
  Halvo::Communication::CommPort& GetCommPort() { return *m_port; }
  // The clock of the transport's pauses; null gives back the real one. Not owned.
  void SetClock(TransportClock* clock);

  // Receives the number of waiting bytes when bytes arrive, once attached to the port.
  void SetDataCallback(std::function<void(std::size_t)> callback) {
    m_dataCallback = std::move(callback);
  }
  void Notify(const Halvo::Communication::CommPort::EventSet& events) override;

  // The id the next iTalk package will carry (1..100).
  static int NextPackageId();

 private:
  void Pause(int ms);
  // The response time-out as the comm port takes it (a negative one counts as none).
  static unsigned long TimeoutOf(int ms);
  // Whether the communication log has anyone to hand a line to (a sink, a file, its cache):
  // a line is built only then.
  bool Listening() const;
  // A line made of its parts (LogLine): texts and whole numbers.
  template <class... Parts>
  void Log(const Parts&... parts) {
    if (Listening()) {
      AddToLog(LogLine::Join(parts...));
    }
  }
  void AddToLog(const std::string& line);
  void LogDump(const std::uint8_t* bytes, std::size_t count);
  std::string PortName(int number) const;

  // The wire form of a CSP package under the current checksum option.
  bool BuildCSPPackage(std::uint8_t command, const std::uint8_t* data, int len,
                       std::vector<std::uint8_t>& package);
  bool ExchangeCSP(const std::vector<std::uint8_t>& request, std::vector<std::uint8_t>& answer,
                   int answerLength);
  bool ReadChunk(std::uint32_t address, int chunk, std::uint8_t* dest);
  bool ReadChunkCSP(std::uint32_t address, int chunk, std::uint8_t* dest);
  bool ReadChunkITalk(std::uint32_t address, int chunk, std::uint8_t* dest);
  bool ReadChunkVector(std::uint32_t address, int chunk, std::uint8_t* dest);
  bool WriteChunk(std::uint32_t address, const std::uint8_t* src, int chunk);
  bool WriteChunkVector(std::uint32_t address, const std::uint8_t* src, int chunk);
  // Whether a bare CSP answer starts with the request's parameter, as the unit repeats it.
  bool RepeatsParameter(const std::uint8_t* answer, const std::uint8_t* parameter,
                        std::size_t length);
  // What the answer to a CSP request carried in iTalk must hold.
  struct CarriedAnswer {
    std::size_t echoLength;  // it repeats this many bytes of the request's parameter
    int length;              // and holds at least this many bytes
    bool statusIsEnough;     // a success status alone answers it (a write)
  };
  bool SendCSPInITalk(std::uint8_t command, const std::vector<std::uint8_t>& parameter,
                      const CarriedAnswer& expected, iTalkData& reply);
  bool AwaitOwnAnswer(iTalkData& reply, const std::uint8_t* echo, const CarriedAnswer& expected);
  // The low byte NN of a reply that is the status 0x80NN, if it is one.
  static std::optional<std::uint8_t> StatusOf(const iTalkData& reply);
  // True for the success status (NN = 0); otherwise keeps and logs the unit's error.
  bool AcceptStatus(std::uint8_t code);
  void LogITalkPackage(const char* title, std::int16_t id, std::uint8_t command,
                       const std::uint8_t* data, std::size_t len);
  int ApplyRiloReply(std::uint8_t command, const iTalkData& reply, int& len,
                     std::uint8_t* response);
  int ReadModelByte(int port, std::uint32_t address, int& model);
  int ReadDiveModel(int port, int& model);

  std::unique_ptr<Halvo::Communication::CommPort> m_port;
  std::unique_ptr<TLog> m_log;
  std::function<void(std::size_t)> m_dataCallback;
  std::filesystem::path m_settingsFile;
  TransportClock* m_clock = &TransportClock::Real();

  int m_portIndex = 0;
  char m_parity = 'N';
  std::uint8_t m_handshake = 0;
  int m_baudRate = 9600;
  int m_dataBits = 8;
  int m_stopBits = 1;
  std::uint8_t m_operationMode = ModeCSP;
  int m_maxRead = 1000;
  int m_maxWrite = 1000;
  int m_responseTimeoutMs = 5000;
  bool m_logITalkErrors = true;
  int m_lastITalkError = 0;
  bool m_storePortSettings = true;
  bool m_dataPartChecksum = true;
  bool m_addressMsbFirst = false;
  bool m_halfDuplex = false;
  int m_cspRetries = 1;
};
