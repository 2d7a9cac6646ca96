// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace Halvo::Platform {

// What tells one version of a file from the next without reading it.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};

  bool operator==(const FileStamp& other) const;
  // Nothing when the file cannot be looked at.
  static std::optional<FileStamp> Of(const std::filesystem::path& path);
};

// Keeps what was made of each file until the file changes. The Google Earth status is
// computed on every mouse move over the grid, so its files are read again only when their
// stamp differs. Not thread-safe: one owner uses it from one thread.
template <class T>
class FileCache {
 public:
  using Loader = std::function<std::optional<T>(const std::filesystem::path&)>;

  explicit FileCache(Loader loader) : loader_(std::move(loader)) {}

  // The content made of the file, or null when it is missing or could not be read.
  std::shared_ptr<const T> Get(const std::filesystem::path& path) {
    const std::optional<FileStamp> stamp = FileStamp::Of(path);
    if (!stamp) {
      entries_.erase(path);
      return nullptr;
    }
    auto found = entries_.find(path);
    if (found != entries_.end() && found->second.stamp == *stamp) {
      return found->second.content;
    }
    std::optional<T> loaded = loader_(path);
    std::shared_ptr<const T> content =
        loaded ? std::make_shared<const T>(std::move(*loaded)) : nullptr;
    entries_[path] = Entry{*stamp, content};
    return content;
  }

 private:
  struct Entry {
    FileStamp stamp;
    std::shared_ptr<const T> content;
  };

  Loader loader_;
  std::map<std::filesystem::path, Entry> entries_;
};

// Reads a whole file of at most `limit` bytes; nothing when it is unreadable or larger.
std::optional<std::string> ReadSmallFile(const std::filesystem::path& path, std::size_t limit);

}  // namespace Halvo::Platform
