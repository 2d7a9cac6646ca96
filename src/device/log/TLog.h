// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "device/log/LogSink.h"

// The communication log of the device library: every line the serial transactions produce
// goes here. A line can go to a log file, to a log window, to an outside text list or list
// box, or into a cache that is written out later. The library sets none of them: with
// nobody listening (Listening()) a line is dropped before it is even time-stamped, and a
// writer may skip building it. Used from one thread at a time; sinks belong to that thread.
class TLog {
 public:
  enum OperationMode { Direct = 0, Cached = 1 };

  static constexpr int kDefaultMaxRows = 500;

  TLog() = default;
  ~TLog();
  TLog(const TLog&) = delete;
  TLog& operator=(const TLog&) = delete;

  // The single entry point: stamps the line with the local date and time (unless raw lines
  // are on) and hands it to the cache or to the sinks.
  void AddToLog(const std::string& text);
  void SetMaxRowsInWindow(int rows) { m_maxRowsInWindow = rows; }
  // Whether a log window exists and is shown.
  bool GetWinVisible() const;
  // Writes the cached lines out to the file and the lists; called by the destructor too.
  void FetchCache();
  void WriteToFile(const std::string& line);
  void WriteToWin(const std::string& line);

  // Whether a line would reach anyone: logging is enabled, and a file, a window or a list is
  // set, or the cache takes lines for them.
  bool Listening() const;

  // The log file; the log owns it. Null turns file output off.
  void SetLogFile(std::unique_ptr<ILogFile> file) { m_file = std::move(file); }
  // The log window; the log owns it and frees it with itself.
  void SetWindow(std::unique_ptr<ILogSink> window) { m_window = std::move(window); }
  // Outside lists that also get every line; not owned, null detaches.
  void SetExternLogList(ILogSink* list) { m_externList = list; }
  void SetExternLogListBox(ILogSink* listBox) { m_externListBox = listBox; }
  void EnableLogging() { m_enabled = true; }
  void DisableLogging() { m_enabled = false; }
  void SetRawLines(bool raw) { m_rawLines = raw; }
  // Cached keeps lines in memory; going back to Direct writes the cache out first.
  void SetOperationMode(OperationMode mode);

  int MaxRowsInWindow() const { return m_maxRowsInWindow; }
  std::size_t CachedLines() const { return m_cache.size(); }

 private:
  std::string Stamped(const std::string& text) const;
  std::vector<ILogSink*> Sinks() const;

  std::unique_ptr<ILogFile> m_file;
  std::unique_ptr<ILogSink> m_window;
  ILogSink* m_externList = nullptr;
  ILogSink* m_externListBox = nullptr;
  int m_maxRowsInWindow = kDefaultMaxRows;
  bool m_enabled = true;
  bool m_rawLines = false;
  bool m_cacheMode = false;
  std::vector<std::string> m_cache;
};
