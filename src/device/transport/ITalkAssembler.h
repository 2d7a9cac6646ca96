// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "device/frames/iTalkFrame.h"

// Gathers the bytes of an iTalk answer as they arrive, one at a time, until they end in a
// complete package. Bytes before the package are kept for the log. A "<" that cannot start
// a package any more (its second mark is wrong, or more bytes followed it than its length
// allows) is given up for the next "<", so a stray mark in front of an answer does not hide
// the answer; this also bounds what is held for one package.
class ITalkAssembler {
 public:
  // Noise in front of a package beyond this many bytes is counted, not kept.
  static constexpr std::size_t kKeptNoise = 4096;

  // Adds a byte; true when the bytes now end in a valid package, which is loaded into frame.
  bool Add(std::uint8_t byte, iTalkFrame& frame);
  void Clear();

  // Every byte gathered since the last Clear(), including noise no longer kept.
  std::size_t Received() const { return m_discarded + m_bytes.size(); }
  // Bytes in front of the package that Add() found (or in front of the current candidate).
  std::size_t Skipped() const { return m_discarded + m_start; }
  // The kept bytes in front of the package.
  const std::uint8_t* SkippedBytes() const { return m_bytes.data(); }
  std::size_t KeptSkipped() const { return m_start; }
  // All kept bytes.
  const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

 private:
  bool CandidateImpossible() const;
  void NextCandidate(std::size_t from);
  void DropOldNoise();

  std::vector<std::uint8_t> m_bytes;
  std::size_t m_start = 0;      // index of the candidate "<" (or m_bytes.size() when none)
  std::size_t m_discarded = 0;  // noise bytes dropped from the front
};
