// SPDX-License-Identifier: LGPL-3.0-or-later
#include "device/library/R7Library.h"

#include "device/transport/SerialPort.h"
#include "platform/serial/PosixCommPort.h"

namespace {

// Made when the library is loaded, so that its port is in place before the first call.
[[maybe_unused]] const bool kCreatedAtLoad = (TR7Library::Instance(), true);

}  // namespace

TR7Library& TR7Library::Instance() {
  static TR7Library library;
  return library;
}

TR7Library::TR7Library() : m_trace(TCallTrace::ForHostProgram()) {
  // The library's own comm ports, named through the host program's settings file.
  Halvo::Communication::RegisterPosixCommPorts();
  m_port = std::make_unique<TSerialPort>();
}

TR7Library::~TR7Library() = default;

void TR7Library::Trace(const char* format, ...) const {
  va_list args;
  va_start(args, format);
  TraceV(format, args);
  va_end(args);
}

void TR7Library::TraceV(const char* format, va_list args) const {
  // Pumping window messages after each line has no counterpart here.
  m_trace.Write(format, args);
}
