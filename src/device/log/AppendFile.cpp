#include "device/log/AppendFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ReplacingFile.h"

bool AppendToRegularFile(const std::filesystem::path& file, std::string_view text, bool create) {
  // O_NONBLOCK only keeps the open from waiting; a regular file's writes ignore it.
  const int flags =
      O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (create ? O_CREAT : 0);
  const int fd = ::open(file.c_str(), flags, 0666);
  if (fd < 0) {
    return false;
  }
  struct stat info {};
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  const bool written = regular && Halvo::Platform::WriteAll(fd, text);
  return ::close(fd) == 0 && written;
}
