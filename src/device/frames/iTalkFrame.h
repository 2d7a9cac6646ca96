// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// The request or answer record that crosses the iTalk frame's interface. For a request Data
// points at the caller's bytes, which the frame copies. For an answer GetiTalkData() makes a
// copy of the data part, held in Owned, that Data points into; it is released with the
// record (a move keeps Data valid, a copy is not possible).
struct iTalkData {
  std::int16_t PackageID = 0;
  std::uint8_t Command = 0;
  const std::uint8_t* Data = nullptr;
  std::int32_t Datalen = 0;
  std::unique_ptr<std::uint8_t[]> Owned;
};

// One iTalk package. All 16-bit fields are big-endian; E is the data length rounded up to
// an even number of bytes.
//
//   0  "<*"            10 message type (0x03, command)   18 package id (signed)
//   2  (18 + E) / 2    12 E / 2                          20 E / 2 (the copy the parser uses)
//   4  six bytes, 0    14 source 0x020C                  22 E data bytes (odd: one 0x00 pad)
//                      16 destination 0x0107             22+E sum of the data words, ">"
//
// A frame belongs to one transaction and is used on its thread only.
class iTalkFrame {
 public:
  static constexpr int kHeaderSize = 22;
  static constexpr int kTrailerSize = 3;
  static constexpr int kOverhead = kHeaderSize + kTrailerSize;
  // The package length field, (18 + E) / 2 words, must fit in 16 bits.
  static constexpr std::int32_t kMaxDataLength = 2 * 0xFFFF - 18;
  static constexpr std::uint8_t kStartMark = '<';
  static constexpr std::uint8_t kSecondMark = '*';
  static constexpr std::uint8_t kEndMark = '>';
  static constexpr std::uint16_t kSource = 0x020C;
  static constexpr std::uint16_t kDest = 0x0107;
  static constexpr std::uint16_t kMsgTypeBase = 0x0300;

  iTalkFrame() = default;

  // Makes the frame an outgoing package for the request (message type 0x0300 + command,
  // source 0x020C, destination 0x0107). False, frame unchanged, for a negative or too large
  // length, missing data, or no memory.
  bool SetITalkData(const iTalkData& request);
  bool SetITalkData(std::int16_t packageId, std::uint16_t msgType, std::uint16_t source,
                    std::uint16_t dest, const std::uint8_t* data, std::int32_t length);

  // The wire form: E + 25 bytes. False when no memory was left.
  bool GetPackage(std::vector<std::uint8_t>& package) const;

  // The wire form of a unit's answer: message type 0x0300 + command, from the unit's address
  // (kDest) to the host's (kSource); empty when the frame refuses the data. For what plays the
  // unit (the simulated unit, the fuzzers); defined here, so the library, which never
  // answers, does not carry it.
  static std::vector<std::uint8_t> UnitAnswer(std::int16_t packageId, std::uint8_t command,
                                              const std::vector<std::uint8_t>& data) {
    iTalkFrame frame;
    std::vector<std::uint8_t> package;
    if (!frame.SetITalkData(packageId, static_cast<std::uint16_t>(kMsgTypeBase | command), kDest,
                            kSource, data.data(), static_cast<std::int32_t>(data.size())) ||
        !frame.GetPackage(package)) {
      package.clear();
    }
    return package;
  }

  // Looks for one complete package in received bytes: noise before it is skipped, but it must
  // end exactly at the last byte. Loads the frame and returns true when one is valid; false
  // leaves the frame as it was.
  bool PurgePackage(const std::uint8_t* bytes, int count);

  // The loaded package as a record with its own copy of the data part.
  bool GetiTalkData(iTalkData& answer) const;

  std::int16_t PackageID() const { return static_cast<std::int16_t>(Word(18)); }
  std::uint16_t MsgType() const { return Word(10); }
  std::uint8_t Command() const { return m_header[11]; }
  std::uint16_t Source() const { return Word(14); }
  std::uint16_t Dest() const { return Word(16); }
  // E, the data length in bytes including a pad byte.
  std::int32_t DataLength() const { return m_dataLength; }
  const std::uint8_t* Data() const { return m_data.empty() ? nullptr : m_data.data(); }
  std::uint16_t Checksum() const {
    return static_cast<std::uint16_t>(m_trailer[0] << 8 | m_trailer[1]);
  }

  // Sum of the data part read as big-endian 16-bit words, modulo 65536 (evenBytes is even).
  static std::uint16_t WordSum(const std::uint8_t* data, std::int32_t evenBytes);

 private:
  using Header = std::array<std::uint8_t, kHeaderSize>;
  using Trailer = std::array<std::uint8_t, kTrailerSize>;

  // Validates a package that starts at bytes[0] with its "<" and ends at bytes[count - 1].
  bool LoadPackage(const std::uint8_t* bytes, int count);
  void Commit(const Header& header, std::vector<std::uint8_t>&& data, const Trailer& trailer);
  std::uint16_t Word(int offset) const {
    return static_cast<std::uint16_t>(m_header[offset] << 8 | m_header[offset + 1]);
  }

  Header m_header{};
  std::vector<std::uint8_t> m_data;
  std::int32_t m_dataLength = 0;
  Trailer m_trailer{};
};
