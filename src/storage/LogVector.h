// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "storage/CFile.h"

namespace Halvo::Storage {

// Whether bytes bytes starting at position lie inside a file of fileSize bytes.
inline bool LiesWithin(std::uint64_t position, std::uint64_t bytes, std::uint64_t fileSize) {
  return position <= fileSize && bytes <= fileSize - position;
}

// A vector value of a container. Its elements stay in the file until somebody asks for
// them: most readers of a log only want its scalars.
template <class T>
class TLogVector {
  static_assert(std::is_trivially_copyable_v<T>);
  static_assert(std::endian::native == std::endian::little,
                "element data is stored as the little-endian memory image");

 public:
  // A vector that was never stored: complete, nothing to read.
  TLogVector() = default;
  // count elements at the absolute position of the file named *source, not read yet. The
  // source is the owning container's file name and *identity the version of the file it
  // loaded; both outlive the vector.
  TLogVector(const std::string* source, const FileIdentity* identity, std::uint64_t position,
             std::uint32_t count)
      : source_(source),
        identity_(identity),
        position_(position),
        count_(count),
        fetched_(count == 0) {}

  // Reads the elements from the source unless they are in memory already. A failure (file
  // gone, replaced by another version since it was loaded, shorter than the data,
  // unreadable) leaves the vector empty and not fetched: bytes at the old position of a new
  // version would be somebody else's data.
  bool Fetch() {
    if (fetched_) {
      return true;
    }
    const std::uint64_t bytes = std::uint64_t{count_} * sizeof(T);
    SwToolkit::CFile file;
    std::uint64_t fileSize = 0;
    FileIdentity now;
    if (!file.open(*source_, "rb") || !file.identity(now) || now != *identity_ ||
        !file.size(fileSize) || !LiesWithin(position_, bytes, fileSize) ||
        !file.seek(static_cast<std::int64_t>(position_), SEEK_SET)) {
      return false;
    }
    std::vector<T> elements(count_);
    if (!file.read(elements.data(), sizeof(T), count_)) {
      return false;
    }
    elements_ = std::move(elements);
    fetched_ = true;
    return true;
  }

  bool Fetched() const { return fetched_; }
  // Number of elements, read or not.
  std::size_t Size() const { return fetched_ ? elements_.size() : count_; }
  // The elements in memory; complete only when Fetched().
  const std::vector<T>& Elements() const { return elements_; }

  // Takes new contents; the vector is complete from now on.
  void Replace(std::vector<T> elements) {
    elements_ = std::move(elements);
    fetched_ = true;
  }

 private:
  const std::string* source_ = nullptr;
  const FileIdentity* identity_ = nullptr;
  std::uint64_t position_ = 0;
  std::uint32_t count_ = 0;
  std::vector<T> elements_;
  bool fetched_ = true;
};

}  // namespace Halvo::Storage
