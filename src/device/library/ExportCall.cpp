// SPDX-License-Identifier: LGPL-3.0-or-later
#include "device/library/ExportCall.h"

#include "device/commands/MemoryMap.h"
#include "device/transport/SerialPort.h"

// Every call's device runs over the library's one port, so an open connection lasts from one call
// to the next.
TExportCall::TExportCall() : m_library(TR7Library::Instance()), m_device(&m_library.Port()) {}

bool TExportCall::InitConnection() {
  // An open port is taken as connected without a probe; Search is what checks that the unit still
  // answers.
  if (m_library.Port().GetPortOpen()) {
    return true;
  }
  if (Search() == -1) {
    Trace("Error InitConnection: Failed connect to device");
    return false;
  }
  return true;
}

int TExportCall::Search() {
  std::uint8_t probe = 0;
  // A one-byte read of the presence probe that returns 0 means the unit still answers on the
  // current port; any other result scans all candidates.
  const int port = m_device.ReadBytes(R7Memory::kPresenceProbe, 1, &probe) == 0
                       ? m_library.Port().GetPort()
                       : m_device.SearchConnectR7();
  if (port == -1) {
    // Closing here makes the next InitConnection search again rather than trust a dead port.
    m_library.Port().ClosePort();
    Trace("Error SearchOnPort: Failed to connect to device. Return value = -1");
  } else {
    Trace("SearchOnPort Call OK: Return value (port nr) = %d", port);
  }
  return port;
}

void TExportCall::Trace(const char* format, ...) {
  va_list args;
  va_start(args, format);
  m_library.TraceV(format, args);
  va_end(args);
}

int TExportCall::Fail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  m_library.TraceV(format, args);
  va_end(args);
  // Fail is Trace followed by Abandon.
  return Abandon();
}

int TExportCall::Abandon() {
  m_library.Port().ClosePort();
  return -1;
}

int TExportCall::Reject(const char* format, ...) {
  va_list args;
  va_start(args, format);
  m_library.TraceV(format, args);
  va_end(args);
  return -1;
}
