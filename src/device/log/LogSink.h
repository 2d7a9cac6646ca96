// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Where the communication log's lines can go. The library sets none of them; they are the
// places a log window, an outside list or a log file attach to.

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

// The log file: each line is appended with "\r\n". The file decides when it is full and
// where a full file goes. Errors are silent: a file that cannot be written loses the lines.
class ILogFile {
 public:
  virtual ~ILogFile() = default;
  // One line as it is logged.
  virtual void AppendLine(const std::string& line) = 0;
  // The lines the log held in its cache, written out at once.
  virtual void AppendCache(const std::vector<std::string>& lines) = 0;
};
