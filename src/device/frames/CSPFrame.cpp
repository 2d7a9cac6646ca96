// SPDX-License-Identifier: LGPL-3.0-or-later
#include "device/frames/CSPFrame.h"

#include <algorithm>

#include "toolkit/Diagnostics.h"
#include "toolkit/MessageBox.h"

using Halvo::SwToolkit::MessageBox;

// The arguments are checked before any state changes, and Guard turns a failed allocation into -1.
// The checksum uses the option set at this moment, so SetDataOnlyChecksum must come first.
int TCSPFrame::SetCSPData(std::uint8_t command, const std::uint8_t* data, int length) {
  if (!VERIFY(length >= 0 && length <= kMaxDataLength) || !VERIFY(length == 0 || data)) {
    return -1;
  }
  return MessageBox::Guard("TCSPFrame::SetCSPData: ", -1, [&] {
    // With length 0 the earlier data bytes stay in the buffer, hidden by the zero length.
    if (length > 0) {
      m_data.assign(data, data + length);
    }
    m_command = command;
    m_dataLength = static_cast<std::uint16_t>(length);
    CalculateChecksum();
    return 0;
  });
}

void TCSPFrame::CalculateChecksum() {
  m_checksum = ChecksumOf(m_command, m_dataLength, Data());
}

std::uint8_t TCSPFrame::CalcChecksum(const std::uint8_t* bytes, std::size_t count,
                                     std::uint8_t start) {
  if (bytes == nullptr) {
    return start;
  }
  for (std::size_t i = 0; i < count; ++i) {
    start ^= bytes[i];
  }
  return start;
}

// Exchanging the bytes turns 0x0102 into 0x0201.
std::uint16_t TCSPFrame::GetTurnedDatalength() const {
  return static_cast<std::uint16_t>((m_dataLength >> 8) | (m_dataLength << 8));
}

// With the full option, command 0x10, length 1 and data 0x05 give 0x10 ^ 0x00 ^ 0x01 ^ 0x05 =
// 0x14. With the data-only option the same package sums to 0x05.
std::uint8_t TCSPFrame::ChecksumOf(std::uint8_t command, std::uint16_t length,
                                   const std::uint8_t* data) const {
  std::uint8_t sum = 0;
  if (!m_dataOnlyChecksum) {
    const std::uint8_t header[kHeaderSize] = {command, static_cast<std::uint8_t>(length >> 8),
                                              static_cast<std::uint8_t>(length & 0xFF)};
    sum = CalcChecksum(header, kHeaderSize, sum);
  }
  return CalcChecksum(data, length, sum);
}

const std::uint8_t* TCSPFrame::GetCSPPackage() {
  const std::uint8_t* failed = nullptr;
  return MessageBox::Guard("TCSPFrame::GetCSPPackage: ", failed, [&] {
    // The buffer is resized on each call, so a pointer from an earlier call may no longer be
    // valid.
    m_package.resize(static_cast<std::size_t>(GetCSPPackageLength()));
    m_package[0] = m_command;
    m_package[1] = static_cast<std::uint8_t>(m_dataLength >> 8);
    m_package[2] = static_cast<std::uint8_t>(m_dataLength & 0xFF);
    std::copy_n(m_data.begin(), m_dataLength, m_package.begin() + kHeaderSize);
    m_package.back() = m_checksum;
    return m_package.data();
  });
}

int TCSPFrame::CSP_SetData(const std::uint8_t* bytes, int count) {
  if (bytes == nullptr || count < kOverhead) {
    return -1;
  }
  const std::uint8_t command = bytes[0];
  const int length = bytes[1] * 256 + bytes[2];
  // The length field must match the byte count exactly: 6 bytes need a length of 2, and any
  // trailing byte makes the package refused.
  if (length != count - kOverhead) {
    return -1;
  }
  const std::uint8_t* data = bytes + kHeaderSize;
  const std::uint8_t received = bytes[count - 1];
  const std::uint8_t computed = m_dataOnlyChecksum
                                    ? CalcChecksum(data, static_cast<std::size_t>(length), 0)
                                    : CalcChecksum(bytes, static_cast<std::size_t>(count - 1), 0);
  if (computed != received) {
    return -1;
  }
  // The frame is changed only after the data was copied, so a failure leaves it as it was.
  const bool copied = MessageBox::Guard("TCSPFrame::CSP_SetData: ", false, [&] {
    if (length > 0) {
      m_data.assign(data, data + length);
    }
    return true;
  });
  if (!copied) {
    return -1;
  }
  m_command = command;
  m_dataLength = static_cast<std::uint16_t>(length);
  m_checksum = received;
  return 0;
}
