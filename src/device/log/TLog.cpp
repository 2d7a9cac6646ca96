// SPDX-License-Identifier: LGPL-3.0-or-later
#include "device/log/TLog.h"

#include <cstdio>
#include <ctime>

#include "toolkit/MessageBox.h"

using Halvo::SwToolkit::MessageBox;

namespace {

// Uses the locale's date and time formats; strftime returns 0 when the text exceeds 64 bytes,
// leaving the stamp empty.
std::string LocalDateTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  const std::size_t n = std::strftime(text, sizeof text, "%x %X", &local);
  return std::string(text, n);
}

}  // namespace

TLog::~TLog() {
  FetchCache();
}

bool TLog::Listening() const {
  // Cache mode listens even with no sink set: its lines wait for sinks attached before the flush.
  return m_enabled && (m_cacheMode || m_file || m_window || m_externList || m_externListBox);
}

std::string TLog::Stamped(const std::string& text) const {
  if (m_rawLines) {
    return text;
  }
  char head[80];
  std::snprintf(head, sizeof head, "%8s ", LocalDateTime().c_str());
  return head + text;
}

// Listening is checked before stamping, so a dropped line costs no clock read; a cached line
// carries the time it was logged, not the time it is flushed.
void TLog::AddToLog(const std::string& text) {
  MessageBox::Guard("TLog::AddToLog ", [&] {
    if (!Listening()) {
      return;
    }
    const std::string line = Stamped(text);
    if (m_cacheMode) {
      m_cache.push_back(line);
      return;
    }
    WriteToFile(line);
    WriteToWin(line);
  });
}

void TLog::WriteToFile(const std::string& line) {
  MessageBox::Guard("TLog::WriteToFile: ", [&] {
    if (m_file) {
      m_file->AppendLine(line);
    }
  });
}

std::vector<ILogSink*> TLog::Sinks() const {
  std::vector<ILogSink*> sinks;
  for (ILogSink* sink : {m_window.get(), m_externList, m_externListBox}) {
    if (sink != nullptr) {
      sinks.push_back(sink);
    }
  }
  return sinks;
}

void TLog::WriteToWin(const std::string& line) {
  MessageBox::Guard("TLog::WriteToWin: ", [&] {
    // A limit of zero or below becomes 0, so every list is emptied right after each line is added.
    const std::size_t maxRows =
        static_cast<std::size_t>(m_maxRowsInWindow > 0 ? m_maxRowsInWindow : 0);
    for (ILogSink* sink : Sinks()) {
      sink->AddLine(line);
      while (sink->LineCount() > maxRows) {
        sink->DeleteFirstLine();
      }
    }
  });
}

// The file takes the whole cache in one call, the lists line by line with the row trim; clearing
// afterwards makes a repeated call write nothing.
void TLog::FetchCache() {
  MessageBox::Guard("TLog::FetchCache ", [&] {
    if (m_file) {
      m_file->AppendCache(m_cache);
    }
    for (const std::string& line : m_cache) {
      WriteToWin(line);
    }
    m_cache.clear();
  });
}

bool TLog::GetWinVisible() const {
  return MessageBox::Guard("TLog::GetWinVisible ", false,
                           [this] { return m_window && m_window->Visible(); });
}

void TLog::SetOperationMode(OperationMode mode) {
  // Only a switch from Cached to Direct flushes; setting the mode already in force changes
  // nothing.
  if (m_cacheMode && mode == Direct) {
    FetchCache();  // the cached lines come before the next direct one
  }
  m_cacheMode = mode == Cached;
}
