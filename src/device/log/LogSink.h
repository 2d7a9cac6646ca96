// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <cstddef>
#include <deque>
#include <string>

// A list that shows log lines: the log window's list box, an outside text list or list box.
// The logger adds each line, then trims the oldest rows down to its row limit.
class ILogSink {
 public:
  virtual ~ILogSink() = default;
  // Adds the line at the end; a list box also selects it, so the newest line is in view.
  virtual void AddLine(const std::string& line) = 0;
  virtual std::size_t LineCount() const = 0;
  virtual void DeleteFirstLine() = 0;
  // Whether the user can see the list now (a shown window); plain lists are never visible.
  virtual bool Visible() const { return false; }
};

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
