// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

// Packages written out the long way, independent of the product's frame classes, so that
// the simulator's answers and the transport's requests are checked against the wire format
// itself, and neither can share a mistake with the other.
namespace Halvo::Testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// An iTalk package: "<*", length words, 6 zero bytes, 03 cmd, data words, source, dest,
// id, data words again, the data padded to even, the sum of its words, ">".
inline Bytes ItalkPackage(std::uint8_t command, std::int16_t id, Bytes data,
                          std::uint16_t source = 0x020C, std::uint16_t dest = 0x0107) {
  if (data.size() % 2 != 0) {
    data.push_back(0);
  }
  const auto words = static_cast<std::uint16_t>(data.size() / 2);
  const auto length = static_cast<std::uint16_t>((18 + data.size()) / 2);
  const auto uid = static_cast<std::uint16_t>(id);
  Bytes p = {'<',
             '*',
             std::uint8_t(length >> 8),
             std::uint8_t(length),
             0,
             0,
             0,
             0,
             0,
             0,
             0x03,
             command,
             std::uint8_t(words >> 8),
             std::uint8_t(words),
             std::uint8_t(source >> 8),
             std::uint8_t(source),
             std::uint8_t(dest >> 8),
             std::uint8_t(dest),
             std::uint8_t(uid >> 8),
             std::uint8_t(uid),
             std::uint8_t(words >> 8),
             std::uint8_t(words)};
  std::uint16_t sum = 0;
  for (std::size_t i = 0; i < data.size(); i += 2) {
    sum = static_cast<std::uint16_t>(sum + (data[i] << 8 | data[i + 1]));
  }
  p = Concat(p, data);
  p.push_back(static_cast<std::uint8_t>(sum >> 8));
  p.push_back(static_cast<std::uint8_t>(sum));
  p.push_back('>');
  return p;
}

// The unit's answer comes from its own address to the host's.
inline Bytes ItalkAnswer(std::uint8_t command, std::int16_t id, Bytes data) {
  return ItalkPackage(command, id, std::move(data), 0x0107, 0x020C);
}

// A CSP package: command, length high and low, data, XOR checksum.
inline Bytes CspPackage(std::uint8_t command, const Bytes& data, bool dataOnlyChecksum = false) {
  Bytes p = {command, std::uint8_t(data.size() >> 8), std::uint8_t(data.size())};
  p = Concat(p, data);
  std::uint8_t x = 0;
  for (std::size_t i = dataOnlyChecksum ? 3 : 0; i < p.size(); ++i) {
    x ^= p[i];
  }
  p.push_back(x);
  return p;
}

// The data part of an iTalk package, cut out by offsets.
inline Bytes ItalkData(const Bytes& package) {
  if (package.size() < 25) {
    return {};
  }
  const std::size_t size = static_cast<std::size_t>(package[20] << 8 | package[21]) * 2;
  if (package.size() < 25 + size) {
    return {};
  }
  return Bytes(package.begin() + 22, package.begin() + 22 + static_cast<std::ptrdiff_t>(size));
}

inline std::int16_t ItalkId(const Bytes& package) {
  return package.size() < 20 ? 0 : static_cast<std::int16_t>(package[18] << 8 | package[19]);
}

}  // namespace Halvo::Testing
