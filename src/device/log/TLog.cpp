// SPDX-License-Identifier: LGPL-3.0-or-later
#include "device/log/TLog.h"

#include <cstdio>
#include <ctime>
#include <exception>
#include <system_error>

#include "platform/RegularFile.h"
#include "toolkit/MessageBox.h"

namespace fs = std::filesystem;

namespace {

using Halvo::SwToolkit::MessageBox;

// Runs an operation of the log; an exception that escapes it becomes a message box.
template <class F>
void Guarded(const char* label, F&& operation) {
  MessageBox::Guard(label, 0, [&] {
    operation();
    return 0;
  });
}

// Appends each line with "\r\n"; false (and nothing written) when the file cannot be opened
// or is not a regular file.
bool AppendLines(const fs::path& fileName, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return Halvo::Platform::AppendToRegularFile(fileName, text, true);
}

std::string LocalDateTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  const std::size_t n = std::strftime(text, sizeof text, "%x %X", &local);
  return std::string(text, n);
}

}  // namespace

TLog::TLog() {
  Guarded("TLog::Constructor ", [this] { InitMe(); });
}

TLog::~TLog() {
  Guarded("TLog::Destructor:", [this] {
    FetchCache();
    m_window.reset();
  });
}

void TLog::InitMe() {
  m_window.reset();
  m_externList = nullptr;
  m_externListBox = nullptr;
  m_maxRowsInWindow = kDefaultMaxRows;
  m_maxFileKiloBytes = kDefaultMaxFileKiloBytes;
  m_logFileName.clear();
  m_enabled = true;
  m_rawLines = false;
  m_cacheMode = false;
  m_cache.clear();
}

std::string TLog::Stamped(const std::string& text) const {
  if (m_rawLines) {
    return text;
  }
  char head[80];
  std::snprintf(head, sizeof head, "%8s ", LocalDateTime().c_str());
  return head + text;
}

void TLog::AddToLog(const std::string& text) {
  Guarded("TLog::AddToLog ", [&] {
    if (!m_enabled) {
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

bool TLog::FileTooLarge() const {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(m_logFileName, ec);
  return !ec && size > static_cast<std::uintmax_t>(m_maxFileKiloBytes) * 1024;
}

fs::path TLog::RotationName(const fs::path& fileName) {
  constexpr int kLastNumber = 999999;
  const std::string stem = fileName.stem().string();
  const std::string extension = fileName.extension().string();
  for (int number = 1; number <= kLastNumber; ++number) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "_%04d", number);
    fs::path candidate = fileName.parent_path() / (stem + suffix + extension);
    std::error_code ec;
    if (!fs::exists(candidate, ec) && !ec) {
      return candidate;
    }
  }
  return {};
}

void TLog::WriteToFile(const std::string& line) {
  Guarded("TLog::WriteToFile: ", [&] {
    // File errors are silent: a file that cannot be opened loses the line.
    if (m_logFileName.empty() || !AppendLines(m_logFileName, {line}) || !FileTooLarge()) {
      return;
    }
    const fs::path target = RotationName(m_logFileName);
    std::error_code ec;
    if (!target.empty()) {
      fs::rename(m_logFileName, target, ec);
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
  Guarded("TLog::WriteToWin: ", [&] {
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

void TLog::FetchCache() {
  Guarded("TLog::FetchCache ", [&] {
    if (!m_logFileName.empty()) {
      AppendLines(m_logFileName, m_cache);
    }
    for (const std::string& line : m_cache) {
      WriteToWin(line);
    }
    if (!m_logFileName.empty() && FileTooLarge()) {
      fs::path old = m_logFileName;
      old += ".old";
      std::error_code ec;
      fs::remove(old, ec);
      fs::rename(m_logFileName, old, ec);
    }
    m_cache.clear();
  });
}

void TLog::SetMaxRowsInWindow(int rows) {
  Guarded("TLog::SetMaxRowsInWindow ", [&] { m_maxRowsInWindow = rows; });
}

bool TLog::GetWinVisible() const {
  return MessageBox::Guard("TLog::GetWinVisible ", false,
                           [this] { return m_window && m_window->Visible(); });
}

void TLog::SetLogFileName(const fs::path& fileName) {
  Guarded("TLog::SetLogFileName: ", [&] { m_logFileName = fileName; });
}

void TLog::SetWindow(std::unique_ptr<ILogSink> window) {
  Guarded("TLog::SetWinVisible ", [&] { m_window = std::move(window); });
}

void TLog::SetExternLogList(ILogSink* list) {
  Guarded("TLog::SetExternLogList: ", [&] { m_externList = list; });
}

void TLog::SetExternLogListBox(ILogSink* listBox) {
  Guarded("TLog::SetExternLogListBox: ", [&] { m_externListBox = listBox; });
}

void TLog::EnableLogging() {
  Guarded("TLog::EnableLogging: ", [&] { m_enabled = true; });
}

void TLog::DisableLogging() {
  Guarded("TLog::DisableLogging: ", [&] { m_enabled = false; });
}

void TLog::SetMaxFileKiloBytes(int kiloBytes) {
  Guarded("TLog::SetMaxFileKiloBytes: ", [&] { m_maxFileKiloBytes = kiloBytes; });
}

void TLog::SetRawLines(bool raw) {
  m_rawLines = raw;
}

void TLog::SetOperationMode(OperationMode mode) {
  Guarded("ERROR:TLog::SetOperationMode", [&] {
    if (m_cacheMode && mode == Direct) {
      FetchCache();  // the cached lines come before the next direct one
    }
    m_cacheMode = mode == Cached;
  });
}
