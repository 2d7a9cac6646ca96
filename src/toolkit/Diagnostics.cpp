// SPDX-License-Identifier: LGPL-3.0-or-later
#include "toolkit/Diagnostics.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <new>

namespace Halvo {
namespace {

const auto g_startTime = std::chrono::steady_clock::now();

// The one error log of the process. Never destroyed, so that logging still works while
// static objects are torn down at exit. It lives in static storage rather than on the heap:
// a module that is unloaded (the device library) must not leave an object behind that
// nothing points to any more.
class ErrorFile {
 public:
  static ErrorFile& Get() {
    alignas(ErrorFile) static unsigned char storage[sizeof(ErrorFile)];
    static ErrorFile* instance = new (storage) ErrorFile;  // thread-safe since C++11
    return *instance;
  }

  void Write(const char* text, std::size_t length) {
    std::lock_guard lock(mutex_);
    std::FILE* stream = Stream();
    if (stream == nullptr) {
      return;  // no place to write to: the message is dropped
    }
    std::fwrite(text, 1, length, stream);
    std::fflush(stream);
  }

  void SetPath(const std::string& path) {
    std::lock_guard lock(mutex_);
    if (stream_ != nullptr) {
      std::fclose(stream_);
      stream_ = nullptr;
    }
    path_ = path;
  }

  void SetLocator(Diagnostics::ErrorLogLocator locator) {
    std::lock_guard lock(mutex_);
    locator_ = locator;
  }

  void SetOpener(Diagnostics::ErrorLogOpener opener) {
    std::lock_guard lock(mutex_);
    opener_ = opener;
  }

 private:
  // The program and the device library each have an error file of their own (the library
  // keeps its toolkit to itself) and both write the one log: every write goes to the end,
  // so that neither overwrites the other's lines, and only a log of an earlier run is
  // emptied, not the one the other has begun. Other programs share it too (the program and
  // trailmill-cli keep it in the one program folder): each holds a shared lock on it while it
  // is open, and a log that another process holds is not emptied either.
  std::FILE* Stream() {
    if (stream_ != nullptr) {
      return stream_;
    }
    const std::string path = Path();
    if (path.empty()) {
      return nullptr;
    }
    std::error_code ec;
    const bool begun = OpenInThisProcess(path);
    const int fd = opener_ != nullptr ? opener_(path) : -1;
    if (fd < 0) {
      return nullptr;
    }
    stream_ = ::fdopen(fd, "a");
    if (stream_ == nullptr) {
      ::close(fd);
      return nullptr;
    }
    const bool held = !begun && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    const bool append = begun || held || (append_ && std::filesystem::exists(path, ec));
    if (!append && ::ftruncate(fd, 0) != 0) {
      std::fputs("(the log of an earlier run could not be emptied)\n", stream_);
    }
    ::flock(fd, LOCK_SH | LOCK_NB);  // never waits: a log line is not worth a stall
    if (!begun) {
      std::fprintf(stream_, "------------------- Error Log %s -------------------\n",
                   LocalTimeText().c_str());
    }
    return stream_;
  }

  std::string Path() const {
    if (!path_.empty()) {
      return path_;
    }
    return locator_ != nullptr ? locator_() : std::string();
  }

  // Whether a file of this process, such as the other module's error file, has it open.
  static bool OpenInThisProcess(const std::string& path) {
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0) {
      return false;
    }
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
      struct stat open {};
      if (::stat(entry.path().c_str(), &open) == 0 && open.st_dev == file.st_dev &&
          open.st_ino == file.st_ino) {
        return true;
      }
    }
    return false;
  }

  static std::string LocalTimeText() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    // asctime's form, without its newline
    std::strftime(text, sizeof text, "%a %b %d %H:%M:%S %Y", &local);
    return text;
  }

  std::mutex mutex_;
  std::string path_;  // set by a test; empty for the usual place
  Diagnostics::ErrorLogLocator locator_ = nullptr;
  Diagnostics::ErrorLogOpener opener_ = nullptr;
  std::FILE* stream_ = nullptr;
  bool append_ = false;
};

std::string Stamp() {
  const long long ms = Diagnostics::MillisecondsSinceStart();
  char text[48];
  std::snprintf(text, sizeof text, "[%lld.%03lld] ", ms / 1000, ms % 1000);
  return text;
}

const char* BaseName(const char* file) {
  const char* base = file;
  for (const char* p = file; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\') {
      base = p + 1;
    }
  }
  return base;
}

}  // namespace

namespace Diagnostics {
long long MillisecondsSinceStart() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               g_startTime)
      .count();
}

void SetErrorLogPath(const std::string& path) {
  ErrorFile::Get().SetPath(path);
}

void SetErrorLogLocator(ErrorLogLocator locator) {
  ErrorFile::Get().SetLocator(locator);
}

void SetErrorLogOpener(ErrorLogOpener opener) {
  ErrorFile::Get().SetOpener(opener);
}
}  // namespace Diagnostics

bool VerifyFailed(const char* condition, const char* file, int line) {
#if HALVO_LOGGING
  std::string text = Stamp();
  char rest[1024];
  std::snprintf(rest, sizeof rest, "VERIFY(%s) failed: file: %s, line: %d\n", condition,
                BaseName(file), line);
  text += rest;
  ErrorFile::Get().Write(text.data(), text.size());
#else
  (void)condition;
  (void)file;
  (void)line;
#endif
  return false;
}

DebugTrace::~DebugTrace() {
#if HALVO_LOGGING
  std::string text = Stamp();
  text.append(buffer_, length_);
  // Every entry is a line of its own, however it was written (or cut).
  if (text.back() != '\n') {
    text += '\n';
  }
  ErrorFile::Get().Write(text.data(), text.size());
#endif
}

DebugTrace& DebugTrace::operator<<(std::string_view text) {
  const std::size_t room = kCapacity - length_;
  const std::size_t count = text.size() < room ? text.size() : room;
  std::memcpy(buffer_ + length_, text.data(), count);
  length_ += count;
  return *this;
}

DebugTrace& DebugTrace::operator<<(long long value) {
  char text[32];
  const int n = std::snprintf(text, sizeof text, "%lld", value);
  return *this << std::string_view(text, n > 0 ? static_cast<std::size_t>(n) : 0);
}

DebugTrace& DebugTrace::operator<<(unsigned long long value) {
  char text[32];
  const int n = std::snprintf(text, sizeof text, "%llu", value);
  return *this << std::string_view(text, n > 0 ? static_cast<std::size_t>(n) : 0);
}

DebugTrace& DebugTrace::operator<<(double value) {
  char text[64];
  const int n = std::snprintf(text, sizeof text, "%g", value);
  return *this << std::string_view(text, n > 0 ? static_cast<std::size_t>(n) : 0);
}

}  // namespace Halvo
