// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One CSP memory-access package: command, 16-bit data length (high byte first), data part and
// an XOR checksum byte. There is no start mark: a package starts at the first byte given.
//
//   offset 0   command
//          1   data length N, high byte
//          2   data length N, low byte
//          3   N data bytes
//          3+N checksum
//
// The checksum is the XOR of everything before it, or of the data part alone when
// DataOnlyChecksum is set (which models of the unit expect which is a per-device setting of
// the transport). A frame belongs to the one transaction that uses it and has no lock.
class TCSPFrame {
 public:
  static constexpr int kHeaderSize = 3;
  static constexpr int kOverhead = 4;  // header and checksum byte
  static constexpr int kMaxDataLength = 0xFFFF;

  TCSPFrame() = default;

  // Makes the frame an outgoing package. Returns 0, or -1 (frame unchanged) for a length
  // outside 0..65535, missing data or no memory.
  int SetCSPData(std::uint8_t command, const std::uint8_t* data, int length);
  // Recomputes Checksum() from the command, the length and the data part.
  void CalculateChecksum();
  // XOR of start with each of the count bytes.
  static std::uint8_t CalcChecksum(const std::uint8_t* bytes, std::size_t count,
                                   std::uint8_t start);
  // DataLength() with its two bytes exchanged; stored on a little-endian host it reads high
  // byte first, which is the wire order.
  std::uint16_t GetTurnedDatalength() const;

  // The assembled wire package of GetCSPPackageLength() bytes. The pointer stays valid until
  // the next GetCSPPackage() or the frame's destruction; null when no memory was left.
  const std::uint8_t* GetCSPPackage();
  int GetCSPPackageLength() const { return m_dataLength + kOverhead; }

  // Takes an incoming package that must start at bytes[0] and end at bytes[count - 1].
  // Returns 0 and loads the frame when it is valid; -1 leaves the frame as it was.
  int CSP_SetData(const std::uint8_t* bytes, int count);

  std::uint8_t Command() const { return m_command; }
  std::uint16_t DataLength() const { return m_dataLength; }
  // The data part: DataLength() bytes; null until a data part was first stored.
  const std::uint8_t* Data() const { return m_data.empty() ? nullptr : m_data.data(); }
  std::uint8_t Checksum() const { return m_checksum; }
  bool DataOnlyChecksum() const { return m_dataOnlyChecksum; }
  void SetDataOnlyChecksum(bool dataOnly) { m_dataOnlyChecksum = dataOnly; }

 private:
  // Checksum of a package with this command, length and data under the current option.
  std::uint8_t ChecksumOf(std::uint8_t command, std::uint16_t length,
                          const std::uint8_t* data) const;

  std::uint8_t m_command = 0;
  std::uint16_t m_dataLength = 0;
  std::vector<std::uint8_t> m_data;
  std::uint8_t m_checksum = 0;
  std::vector<std::uint8_t> m_package;
  bool m_dataOnlyChecksum = false;
};
