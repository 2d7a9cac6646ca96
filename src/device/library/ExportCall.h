// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <cstdarg>
#include <string>

#include "device/commands/TR7Device.h"
#include "device/library/R7Library.h"
#include "toolkit/MessageBox.h"

// One call of an exported function: a device over the library's transport for the length
// of the call, the connection ensured on demand, and the trace. Trace lines are printf's
// format with its arguments, made only when the trace is written.
class TExportCall {
 public:
  TExportCall();

  TR7Device& Device() { return m_device; }
  TR7Library& Library() { return m_library; }
  void Trace(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // The port is open, or the search found the unit; otherwise traced, false.
  bool InitConnection();
  // The search of SearchOnPorts: the open port if the unit still answers there, otherwise
  // every candidate port. The port number, or -1 (the port then closed).
  int Search();
  // Traces a failure, closes the port (so that the next call searches again) and gives -1.
  int Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Closes the port after a failure already traced, and gives -1.
  int Abandon();
  // Traces a failure that leaves the connection as it is, and gives -1.
  int Reject(const char* format, ...) __attribute__((format(printf, 2, 3)));

 private:
  TR7Library& m_library;
  TR7Device m_device;
};

// Runs an export's body; nothing may escape across the C interface, so an exception is
// reported through the message-box hook with the function's name and gives -1.
template <class Body>
int RunExport(const char* name, Body&& body) noexcept {
  const auto report = [name](const char* message) {
    Halvo::SwToolkit::MessageBox::Show(std::string(name) + ": " + message);
  };
  return Halvo::SwToolkit::Guarded(-1, report, std::forward<Body>(body));
}
