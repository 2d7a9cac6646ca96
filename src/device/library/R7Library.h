// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <cstdarg>
#include <memory>

#include "device/library/CallTrace.h"
#include "device/r7.h"

class TSerialPort;

// The process-wide state behind the exported functions: the one transport, which lasts from
// loading the library to unloading it and closes its port then, the progress callback
// registered by the caller, and the call trace. The exports are not reentrant; they share
// this state without a lock, as callers run them one at a time.
class TR7Library {
 public:
  static TR7Library& Instance();

  ~TR7Library();
  TR7Library(const TR7Library&) = delete;
  TR7Library& operator=(const TR7Library&) = delete;

  TSerialPort& Port() { return *m_port; }
  r7_progress_callback* Callback() const { return m_callback; }
  void SetCallback(r7_progress_callback* callback) { m_callback = callback; }
  // One line of the call trace, printf's format with its arguments; the line is made only
  // when the trace is written.
  void Trace(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  void TraceV(const char* format, va_list args) const __attribute__((format(printf, 2, 0)));

 private:
  TR7Library();

  TCallTrace m_trace;
  std::unique_ptr<TSerialPort> m_port;
  r7_progress_callback* m_callback = nullptr;
};
