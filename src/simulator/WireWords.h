// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Halvo::Simulator {

// The unit keeps its records as 16-bit words and sends every word big-endian; the host
// byte-swaps each word back. Three consequences shape the encoders below:
//  - a 32-bit value travels as two big-endian words, the low-order word first;
//  - a text field is a run of words, so each pair of characters arrives exchanged
//    ("ROUTE" + zeros travels as "OR TU" + "\0E" ...) and the host's word swap restores it;
//  - single bytes inside a record (the date and time of a log item) are not words and
//    travel as they are.

// Appends fields to an answer or request image.
class WordWriter {
 public:
  WordWriter& Word(std::uint16_t value);
  WordWriter& Words(const std::vector<std::uint16_t>& values);
  WordWriter& Long(std::uint32_t value);  // low-order word first
  WordWriter& Byte(std::uint8_t value);
  // A fixed-size text field of `size` bytes (even), zero-padded and cut to fit.
  WordWriter& Text(const std::string& text, std::size_t size);
  WordWriter& Zeros(std::size_t count);
  WordWriter& Bytes(const std::vector<std::uint8_t>& bytes);

  const std::vector<std::uint8_t>& Data() const { return data_; }
  std::vector<std::uint8_t> Take() { return std::move(data_); }

 private:
  std::vector<std::uint8_t> data_;
};

// Reads fields of a received record by offset; every read is checked against the size.
class WordReader {
 public:
  WordReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  explicit WordReader(const std::vector<std::uint8_t>& data)
      : WordReader(data.data(), data.size()) {}

  bool Has(std::size_t offset, std::size_t count) const {
    return offset <= size_ && count <= size_ - offset;
  }
  std::size_t Size() const { return size_; }
  // Each returns 0 / an empty text when the field lies outside the record.
  std::uint16_t Word(std::size_t offset) const;
  std::uint32_t Long(std::size_t offset) const;
  // The text of a field of `size` bytes, up to its first zero.
  std::string Text(std::size_t offset, std::size_t size) const;

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

}  // namespace Halvo::Simulator
