// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <deque>
#include <string>

#include "device/log/LogSink.h"

// A text list of log lines kept in memory (the outside list of the design). With selectLast
// it behaves as a list box: the last added line is the selected one.
class TextListSink : public ILogSink {
 public:
  explicit TextListSink(bool selectLast = false) : m_selectLast(selectLast) {}

  void AddLine(const std::string& line) override;
  std::size_t LineCount() const override { return m_lines.size(); }
  void DeleteFirstLine() override;

  const std::deque<std::string>& Lines() const { return m_lines; }
  // The selected row, or -1 when none is selected.
  long Selected() const { return m_selected; }

 private:
  bool m_selectLast;
  std::deque<std::string> m_lines;
  long m_selected = -1;
};
