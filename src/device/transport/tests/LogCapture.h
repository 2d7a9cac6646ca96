// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "device/log/TLog.h"
#include "device/log/testing/TextListSink.h"

// Collects the lines a port's communication log produces, without time stamps, for tests
// to look for.
class LogCapture {
 public:
  // The log gets raw lines and a limit of 1 << 24 (16777216) rows, far more than any test here
  // writes, before the sink is attached, so the first captured line already has the final format.
  explicit LogCapture(TLog& log) : m_log(log) {
    m_log.SetRawLines(true);
    m_log.SetMaxRowsInWindow(1 << 24);
    m_log.SetExternLogList(&m_sink);
  }
  // The log keeps a pointer to m_sink; detaching here keeps the log from writing into a sink that
  // is about to be destroyed.
  ~LogCapture() { m_log.SetExternLogList(nullptr); }
  // A copy would get its own empty sink while the log still points at the original's, and the
  // copy's destructor would detach the original.
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> Lines() const {
    return std::vector<std::string>(m_sink.Lines().begin(), m_sink.Lines().end());
  }
  std::size_t Count(const std::string& line) const {
    return static_cast<std::size_t>(std::count(m_sink.Lines().begin(), m_sink.Lines().end(), line));
  }
  // rfind(start, 0) only looks for a match at position 0, so this is a prefix test: "----RETRY
  // 1....----" counts for "----RETRY ".
  std::size_t CountStartingWith(const std::string& start) const {
    return static_cast<std::size_t>(
        std::count_if(m_sink.Lines().begin(), m_sink.Lines().end(),
                      [&](const std::string& line) { return line.rfind(start, 0) == 0; }));
  }
  bool Has(const std::string& line) const { return Count(line) > 0; }
  // A failed test shows the whole exchange.
  void PrintIfFailed() const {
    if (::testing::Test::HasFailure()) {
      for (const std::string& line : m_sink.Lines()) {
        std::printf("  | %s\n", line.c_str());
      }
    }
  }
  // Lines are removed one at a time from the front until the count reaches zero; an empty sink is
  // left as it is.
  void Clear() {
    while (m_sink.LineCount() > 0) {
      m_sink.DeleteFirstLine();
    }
  }

 private:
  // Held by reference: the log must outlive this capture.
  TLog& m_log;
  TextListSink m_sink;
};
