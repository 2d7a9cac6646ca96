// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "device/log/LogSink.h"

// The communication log of the device library: every line the serial transactions produce
// goes here. A line can go to a log file that is moved aside when it grows too large, to a
// log window, to an outside text list or list box, or into a cache that is written out
// later. With no sink set (the library's default) lines are formatted and dropped. Used from
// one thread at a time; sinks belong to that thread.
class TLog {
 public:
  enum OperationMode { Direct = 0, Cached = 1 };

  static constexpr int kDefaultMaxRows = 500;
  static constexpr int kDefaultMaxFileKiloBytes = 500;

  TLog();
  ~TLog();
  TLog(const TLog&) = delete;
  TLog& operator=(const TLog&) = delete;

  // The single entry point: stamps the line with the local date and time (unless raw lines
  // are on) and hands it to the cache or to the sinks.
  void AddToLog(const std::string& text);
  void SetMaxRowsInWindow(int rows);
  // Whether a log window exists and is shown.
  bool GetWinVisible() const;
  // Writes the cached lines out to the file and the lists; called by the destructor too.
  void FetchCache();
  void WriteToFile(const std::string& line);
  void WriteToWin(const std::string& line);

  // An empty name turns file output off.
  void SetLogFileName(const std::filesystem::path& fileName);
  // The log window; the log owns it and frees it with itself.
  void SetWindow(std::unique_ptr<ILogSink> window);
  // Outside lists that also get every line; not owned, null detaches.
  void SetExternLogList(ILogSink* list);
  void SetExternLogListBox(ILogSink* listBox);
  void EnableLogging();
  void DisableLogging();
  // Whether lines are taken at all; a writer may skip building them when not.
  bool LoggingEnabled() const { return m_enabled; }
  void SetMaxFileKiloBytes(int kiloBytes);
  void SetRawLines(bool raw);
  // Cached keeps lines in memory; going back to Direct writes the cache out first.
  void SetOperationMode(OperationMode mode);

  int MaxRowsInWindow() const { return m_maxRowsInWindow; }
  const std::filesystem::path& LogFileName() const { return m_logFileName; }
  std::size_t CachedLines() const { return m_cache.size(); }

  // The file a full log file is moved to: "_0001" and so on before the extension, the first
  // number whose file does not exist yet; empty when none is free.
  static std::filesystem::path RotationName(const std::filesystem::path& fileName);

 private:
  void InitMe();
  std::string Stamped(const std::string& text) const;
  std::vector<ILogSink*> Sinks() const;
  bool FileTooLarge() const;

  std::unique_ptr<ILogSink> m_window;
  ILogSink* m_externList = nullptr;
  ILogSink* m_externListBox = nullptr;
  int m_maxRowsInWindow = kDefaultMaxRows;
  int m_maxFileKiloBytes = kDefaultMaxFileKiloBytes;
  std::filesystem::path m_logFileName;
  bool m_enabled = true;
  bool m_rawLines = false;
  bool m_cacheMode = false;
  std::vector<std::string> m_cache;
};
