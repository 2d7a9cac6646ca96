// SPDX-License-Identifier: LGPL-3.0-or-later
#include "device/transport/ITalkAssembler.h"

#include <algorithm>

namespace {
constexpr std::size_t kLengthOffset = 20;
}  // namespace

// After the push, m_start equal to the new byte's index means no candidate was held. The byte
// becomes the candidate only if it is a "<"; otherwise m_start moves past it, so "none" stays
// equal to the size.
bool ITalkAssembler::Add(std::uint8_t byte, iTalkFrame& frame) {
  m_bytes.push_back(byte);
  if (m_start >= m_bytes.size() - 1 && byte != iTalkFrame::kStartMark) {
    m_start = m_bytes.size();
  }
  // Each pass moves m_start to the next "<", or to the size when there is none, so the loop ends.
  while (m_start < m_bytes.size() && CandidateImpossible()) {
    NextCandidate(m_start + 1);
  }
  DropOldNoise();
  // A package is whole only with its end mark as the last byte held; looking for one after
  // every other byte would go over the held bytes again and again.
  if (m_start >= m_bytes.size() || byte != iTalkFrame::kEndMark) {
    return false;
  }
  return frame.PurgePackage(m_bytes.data() + m_start, static_cast<int>(m_bytes.size() - m_start));
}

void ITalkAssembler::Clear() {
  m_bytes.clear();
  m_start = 0;
  m_discarded = 0;
}

bool ITalkAssembler::CandidateImpossible() const {
  const std::size_t held = m_bytes.size() - m_start;
  if (held >= 2 && m_bytes[m_start + 1] != iTalkFrame::kSecondMark) {
    return true;
  }
  if (held < static_cast<std::size_t>(iTalkFrame::kHeaderSize)) {
    return false;
  }
  // The length field is big-endian at offset 20: a field of 0x0003 allows 6 data bytes plus the
  // frame overhead.
  const std::size_t words = static_cast<std::size_t>(m_bytes[m_start + kLengthOffset]) << 8 |
                            m_bytes[m_start + kLengthOffset + 1];
  return held > 2 * words + iTalkFrame::kOverhead;
}

void ITalkAssembler::NextCandidate(std::size_t from) {
  const auto next = std::find(m_bytes.begin() + static_cast<std::ptrdiff_t>(from), m_bytes.end(),
                              iTalkFrame::kStartMark);
  m_start = static_cast<std::size_t>(next - m_bytes.begin());
}

void ITalkAssembler::DropOldNoise() {
  if (m_start <= kKeptNoise) {
    return;
  }
  // With m_start at 5000, 904 bytes go and m_start becomes 4096; m_discarded takes the 904, so
  // Skipped() keeps its value.
  const std::size_t drop = m_start - kKeptNoise;
  m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(drop));
  m_start -= drop;
  m_discarded += drop;
}
