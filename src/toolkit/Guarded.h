// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <exception>
#include <utility>

namespace Halvo::SwToolkit {

namespace Detail {

// A report that fails in turn (no memory left for its text) is dropped: nothing is left to
// report with, and the operation must still give its failure value.
template <class Report>
void ReportQuietly(Report& report, const char* message) noexcept {
  try {
    report(message);
  } catch (...) {
  }
}

}  // namespace Detail

// Runs an operation that must not pass an exception on: the device library's operations give
// results, never exceptions, and its exports are called from C. An exception that escapes
// body is handed to report as its message (what(), or "unknown exception"), and the operation
// gives failure instead. Where the report goes is the caller's: a message box with the
// operation's label, the export's name, a device's local log.
template <class Result, class Report, class Body>
Result Guarded(Result failure, Report&& report, Body&& body) {
  try {
    return std::forward<Body>(body)();
  } catch (const std::exception& e) {
    Detail::ReportQuietly(report, e.what());
  } catch (...) {
    Detail::ReportQuietly(report, "unknown exception");
  }
  return failure;
}

// The same for an operation without a result.
template <class Report, class Body>
void Guarded(Report&& report, Body&& body) {
  Guarded(0, std::forward<Report>(report), [&body] {
    std::forward<Body>(body)();
    return 0;
  });
}

}  // namespace Halvo::SwToolkit
