// SPDX-License-Identifier: LGPL-3.0-or-later
#include "device/frames/iTalkFrame.h"

#include <algorithm>

#include "toolkit/Diagnostics.h"
#include "toolkit/MessageBox.h"

using Halvo::SwToolkit::MessageBox;

namespace {

// The report of the operations whose message box names only the operation.
auto LabelOnly(const char* label) {
  // The returned report ignores the text it is handed and shows the fixed label alone.
  return [label](const char*) { MessageBox::Show(label); };
}

// Writes a 16-bit field high byte first, so 0x020C becomes 0x02, 0x0C; every 16-bit header and
// trailer field goes through this.
void PutWord(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value >> 8);
  at[1] = static_cast<std::uint8_t>(value & 0xFF);
}

// Reads a big-endian 16-bit field back as 0..65535; the parser and WordSum both rely on this
// order.
int WordAt(const std::uint8_t* at) {
  return at[0] << 8 | at[1];
}

}  // namespace

// The record's one-byte command becomes the low byte of the message type, so command 0x22 gives
// 0x0322; source and destination are the fixed host and unit addresses.
bool iTalkFrame::SetITalkData(const iTalkData& request) {
  return SetITalkData(request.PackageID, static_cast<std::uint16_t>(kMsgTypeBase + request.Command),
                      kSource, kDest, request.Data, request.Datalen);
}

bool iTalkFrame::SetITalkData(std::int16_t packageId, std::uint16_t msgType, std::uint16_t source,
                              std::uint16_t dest, const std::uint8_t* data, std::int32_t length) {
  // All checks come before any work, so a refusal leaves the frame untouched; a zero length is
  // accepted with null data.
  if (!VERIFY(length >= 0 && length <= kMaxDataLength) || !VERIFY(length == 0 || data)) {
    return false;
  }
  // False is the result Guarded gives when the work fails; Commit runs only as the last step, so a
  // failure part way leaves the loaded package as it was.
  return Halvo::SwToolkit::Guarded(false, LabelOnly("ERROR:iTalkFrame::SetITalkData"), [&] {
    // Rounds an odd length up by one pad byte: 3 gives 4, 4 stays 4.
    const std::int32_t evenLength = length + (length & 1);
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(evenLength), 0);
    // With length 0 nothing is copied, so null data is never read; the pad byte keeps the zero the
    // buffer was filled with.
    std::copy_n(data, length, buffer.begin());

    Header header{};  // offsets 4-9 stay zero so that packages are deterministic
    header[0] = kStartMark;
    header[1] = kSecondMark;
    // The package length in 16-bit words: for 4 data bytes (4 + 18) / 2 = 11 (0x000B); the 18
    // bytes are the header after the marks plus the trailer, rounded down to words.
    PutWord(&header[2], static_cast<std::uint16_t>((evenLength + 18) / 2));
    PutWord(&header[10], msgType);
    PutWord(&header[12], static_cast<std::uint16_t>(evenLength / 2));
    PutWord(&header[14], source);
    PutWord(&header[16], dest);
    PutWord(&header[18], static_cast<std::uint16_t>(packageId));
    PutWord(&header[20], static_cast<std::uint16_t>(evenLength / 2));

    Trailer trailer{};
    // The checksum covers the pad byte too; data 01 02 03 00 gives 0x0102 + 0x0300 = 0x0402.
    PutWord(&trailer[0], WordSum(buffer.data(), evenLength));
    trailer[2] = kEndMark;
    Commit(header, std::move(buffer), trailer);
    return true;
  });
}

bool iTalkFrame::GetPackage(std::vector<std::uint8_t>& package) const {
  // Only the resize can fail, so it alone runs guarded; afterwards the package is exactly E + 25
  // bytes.
  const bool sized =
      Halvo::SwToolkit::Guarded(false, LabelOnly("ERROR:iTalkFrame::GetPackage"), [&] {
        package.resize(static_cast<std::size_t>(m_dataLength + kOverhead));
        return true;
      });
  if (!sized) {
    return false;
  }
  auto out = std::copy(m_header.begin(), m_header.end(), package.begin());
  out = std::copy_n(m_data.begin(), m_dataLength, out);
  std::copy(m_trailer.begin(), m_trailer.end(), out);
  return true;
}

// A count of zero or less runs no iteration and returns false.
bool iTalkFrame::PurgePackage(const std::uint8_t* bytes, int count) {
  if (bytes == nullptr) {
    return false;
  }
  // Every "<" is a candidate start: a broken package left in the buffer (a byte lost on the
  // line) must not hide the complete package that follows it.
  for (int start = 0; start < count; ++start) {
    // The candidate always runs to the last byte, so the earliest start whose package ends exactly
    // there wins.
    if (bytes[start] == kStartMark && LoadPackage(bytes + start, count - start)) {
      return true;
    }
  }
  return false;
}

bool iTalkFrame::LoadPackage(const std::uint8_t* bytes, int count) {
  // Fewer than 22 bytes cannot hold the length word at offset 20.
  if (count < kHeaderSize) {
    return false;
  }
  // Only this copy of E is read; the fields at offsets 2 and 12 are not checked.
  const std::int32_t evenLength = WordAt(bytes + 20) * 2;
  // The exact count rejects both short input and bytes after the end mark; count equal to E + 25
  // also guarantees the trailer is in range.
  if (count != evenLength + kOverhead || bytes[1] != kSecondMark || bytes[count - 1] != kEndMark) {
    return false;
  }
  const std::uint8_t* data = bytes + kHeaderSize;
  // The two trailer bytes right after the data hold the expected sum.
  if (WordSum(data, evenLength) != WordAt(data + evenLength)) {
    return false;
  }
  return MessageBox::Guard("iTalkFrame::PurgePackage:\n", false, [&] {
    Header header;
    Trailer trailer;
    std::copy_n(bytes, kHeaderSize, header.begin());
    std::copy_n(data + evenLength, kTrailerSize, trailer.begin());
    Commit(header, std::vector<std::uint8_t>(data, data + evenLength), trailer);
    return true;
  });
}

void iTalkFrame::Commit(const Header& header, std::vector<std::uint8_t>&& data,
                        const Trailer& trailer) {
  m_header = header;
  m_data = std::move(data);
  // The stored length is the vector's size, so it always counts the pad byte.
  m_dataLength = static_cast<std::int32_t>(m_data.size());
  m_trailer = trailer;
}

bool iTalkFrame::GetiTalkData(iTalkData& answer) const {
  std::unique_ptr<std::uint8_t[]> copy;
  const bool copied = MessageBox::Guard("iTalkFrame::GetiTalkData:\n", false, [&] {
    // An empty data part allocates nothing, leaving Owned and Data null and Datalen 0.
    if (m_dataLength > 0) {
      copy = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(m_dataLength));
      std::copy_n(m_data.begin(), m_dataLength, copy.get());
    }
    return true;
  });
  if (!copied) {
    return false;
  }
  answer.PackageID = PackageID();
  // The command is the low byte of the stored message type, header byte 11.
  answer.Command = Command();
  answer.Datalen = m_dataLength;
  answer.Owned = std::move(copy);
  // Data is set only after Owned has taken the copy, so it points into memory the record owns.
  answer.Data = answer.Owned.get();
  return true;
}

std::uint16_t iTalkFrame::WordSum(const std::uint8_t* data, std::int32_t evenBytes) {
  unsigned sum = 0;
  // The bound i + 1 < evenBytes skips a lone trailing byte; zero bytes give a sum of 0.
  for (std::int32_t i = 0; i + 1 < evenBytes; i += 2) {
    sum += static_cast<unsigned>(WordAt(data + i));
  }
  // Keeping the low 16 bits makes the sum wrap: 0xFFFF + 0x0002 = 0x10001 gives 0x0001.
  return static_cast<std::uint16_t>(sum & 0xFFFF);
}
