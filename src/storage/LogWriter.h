// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "storage/SaveTarget.h"

namespace Halvo::Storage {

// The first eight bytes of a container file: "$TMF" and the offset of the blob.
struct LogFileHeader {
  static constexpr std::array<unsigned char, 4> kMagic = {0x24, 0x54, 0x4D, 0x46};

  std::array<unsigned char, 4> magic{};
  std::array<unsigned char, 4> offsetBytes{};

  static LogFileHeader For(std::uint32_t offset) {
    LogFileHeader header;
    header.magic = kMagic;
    for (int i = 0; i < 4; ++i) {
      header.offsetBytes[i] = static_cast<unsigned char>(offset >> (8 * i));
    }
    return header;
  }
  bool verify() const { return magic == kMagic; }
  std::uint32_t offset() const {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
      value = (value << 8) | offsetBytes[i];
    }
    return value;
  }
};
static_assert(sizeof(LogFileHeader) == 8);

// Collects one save of a container: the text section and the blob, then writes them out.
template <class Byte>
class TLogWriter {
 public:
  static constexpr char kSeparator = '\x1E';

  explicit TLogWriter(std::string fileName) : fileName_(std::move(fileName)) {}

  // key is the type tag, a space and the name.
  void AddScalar(std::string_view key, std::string_view valueText) {
    text_.append(key).append(1, ' ').append(valueText).append(1, kSeparator);
  }

  // The entry gives the element count and the blob offset; the elements' bytes go to the blob.
  void AddVector(std::string_view key, std::size_t count, const void* data, std::size_t bytes) {
    tooLarge_ = tooLarge_ || count > kLimit || blob_.size() > kLimit;
    AddScalar(key, std::to_string(count) + ' ' + std::to_string(blob_.size()));
    const auto* first = static_cast<const Byte*>(data);
    blob_.insert(blob_.end(), first, first + bytes);
  }

  // Header, text and blob to the target, then commit. False at the first failure, and when
  // an offset or a count no longer fits the file's 32-bit fields.
  bool WriteTo(ISaveTarget& target) const {
    if (tooLarge_ || text_.size() > kLimit - sizeof(LogFileHeader)) {
      return false;
    }
    const auto header = LogFileHeader::For(static_cast<std::uint32_t>(text_.size() + 8));
    return target.Write(&header, sizeof header) && target.Write(text_.data(), text_.size()) &&
           target.Write(blob_.data(), blob_.size()) && target.Commit();
  }

  // Replaces the named file with what was collected.
  bool Write() const {
    ReplacingFile target(fileName_);
    return WriteTo(target);
  }

 private:
  static constexpr std::size_t kLimit = std::numeric_limits<std::uint32_t>::max();

  std::string fileName_;
  std::string text_;
  std::vector<Byte> blob_;
  bool tooLarge_ = false;
};

}  // namespace Halvo::Storage
