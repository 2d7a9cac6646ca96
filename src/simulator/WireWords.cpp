// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulator/WireWords.h"

namespace Halvo::Simulator {

// High byte first: 0x1234 goes out as 12 34.
WordWriter& WordWriter::Word(std::uint16_t value) {
  data_.push_back(static_cast<std::uint8_t>(value >> 8));
  data_.push_back(static_cast<std::uint8_t>(value & 0xFF));
  return *this;
}

// Low-order word first, each word big-endian: 0x12345678 goes out as 56 78 12 34, which
// WordReader::Long reads back.
WordWriter& WordWriter::Long(std::uint32_t value) {
  Word(static_cast<std::uint16_t>(value & 0xFFFF));
  return Word(static_cast<std::uint16_t>(value >> 16));
}

WordWriter& WordWriter::Byte(std::uint8_t value) {
  data_.push_back(value);
  return *this;
}

// Longer text is cut to `size`, and shorter text is padded with zeros. "ROUTE" in 6 bytes is R O U
// T E 0, which goes out as O R T U 0 E.
WordWriter& WordWriter::Text(const std::string& text, std::size_t size) {
  std::vector<std::uint8_t> field(size, 0);
  for (std::size_t i = 0; i < size && i < text.size(); ++i) {
    field[i] = static_cast<std::uint8_t>(text[i]);
  }
  // Characters 2k and 2k+1 form word k, sent high byte first.
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    // The pair loop needs i + 1 < size, so an odd size drops its last byte.
    data_.push_back(field[i + 1]);
    data_.push_back(field[i]);
  }
  return *this;
}

WordWriter& WordWriter::Zeros(std::size_t count) {
  data_.insert(data_.end(), count, 0);
  return *this;
}

WordWriter& WordWriter::Words(const std::vector<std::uint16_t>& values) {
  for (const std::uint16_t value : values) {
    Word(value);
  }
  return *this;
}

WordWriter& WordWriter::Bytes(const std::vector<std::uint8_t>& bytes) {
  data_.insert(data_.end(), bytes.begin(), bytes.end());
  return *this;
}

std::uint16_t WordReader::Word(std::size_t offset) const {
  if (!Has(offset, 2)) {
    return 0;
  }
  // Big-endian, the inverse of WordWriter::Word.
  return static_cast<std::uint16_t>(data_[offset] << 8 | data_[offset + 1]);
}

std::uint32_t WordReader::Long(std::size_t offset) const {
  // The whole 4 bytes are checked here, so a half-present value gives 0 rather than only its low
  // word.
  if (!Has(offset, 4)) {
    return 0;
  }
  return static_cast<std::uint32_t>(Word(offset)) | static_cast<std::uint32_t>(Word(offset + 2))
                                                        << 16;
}

std::string WordReader::Text(std::size_t offset, std::size_t size) const {
  std::string text;
  if (!Has(offset, size)) {
    return text;
  }
  for (std::size_t i = 0; i < size; ++i) {
    // Undo the pairwise exchange: character i sits at the other byte of its word.
    const char c = static_cast<char>(data_[offset + (i ^ 1U)]);
    // The text ends at the first zero character in its restored order, even if more bytes follow
    // in the field.
    if (c == '\0') {
      break;
    }
    text.push_back(c);
  }
  return text;
}

}  // namespace Halvo::Simulator
