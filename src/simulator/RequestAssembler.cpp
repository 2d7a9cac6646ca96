// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulator/RequestAssembler.h"

namespace Halvo::Simulator {

void RequestAssembler::Add(const std::uint8_t* bytes, std::size_t count) {
  buffer_.insert(buffer_.end(), bytes, bytes + count);
}

void RequestAssembler::Consume(std::size_t count) {
  // Every caller has first checked that count bytes are buffered.
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(count));
}

void RequestAssembler::SkipByte() {
  Consume(1);
  ++discarded_;
}

RequestAssembler::Scan RequestAssembler::TryItalk(std::optional<ReceivedPackage>& package) {
  // Once two bytes are in, a wrong second mark rules out an iTalk package at this position.
  if (buffer_.size() >= 2 && buffer_[1] != iTalkFrame::kSecondMark) {
    return Scan::Skip;
  }
  if (buffer_.size() < static_cast<std::size_t>(iTalkFrame::kHeaderSize)) {
    return Scan::NeedMore;
  }
  // Bytes 20 and 21 hold the data length, most significant first, counted in pairs: 00 10 means 32
  // data bytes.
  const std::size_t dataSize = static_cast<std::size_t>(buffer_[20] << 8 | buffer_[21]) * 2;
  if (dataSize > kMaxItalkData) {
    return Scan::Skip;
  }
  const std::size_t size = dataSize + iTalkFrame::kOverhead;
  if (buffer_.size() < size) {
    return Scan::NeedMore;
  }
  iTalkFrame frame;
  if (!frame.PurgePackage(buffer_.data(), static_cast<int>(size))) {
    return Scan::Skip;
  }
  Consume(size);
  package = std::move(frame);
  return Scan::Found;
}

RequestAssembler::Scan RequestAssembler::TryCsp(std::optional<ReceivedPackage>& package) {
  if (buffer_.size() < static_cast<std::size_t>(TCSPFrame::kHeaderSize)) {
    return Scan::NeedMore;
  }
  // Bytes 1 and 2 give the data length, most significant first. A size over kMaxRequestSize is
  // skipped, so a stray byte cannot make the assembler wait for a huge package.
  const std::size_t size =
      static_cast<std::size_t>(buffer_[1] << 8 | buffer_[2]) + TCSPFrame::kOverhead;
  if (size > CspMemoryService::kMaxRequestSize) {
    return Scan::Skip;
  }
  if (buffer_.size() < size) {
    return Scan::NeedMore;
  }
  TCSPFrame frame;
  frame.SetDataOnlyChecksum(dataOnlyChecksum_);
  // The checksum rule is set first because the check depends on it; a nonzero result rejects the
  // package.
  if (frame.CSP_SetData(buffer_.data(), static_cast<int>(size)) != 0) {
    return Scan::Skip;
  }
  Consume(size);
  package = std::move(frame);
  return Scan::Found;
}

std::optional<ReceivedPackage> RequestAssembler::Next() {
  std::optional<ReceivedPackage> package;
  while (!buffer_.empty()) {
    Scan scan = Scan::Skip;
    if (buffer_[0] == iTalkFrame::kStartMark) {
      scan = TryItalk(package);
    } else if (CspMemoryService::IsRequestCommand(buffer_[0])) {
      scan = TryCsp(package);
    }
    // On NeedMore the bytes stay for the next Add. Any other start, or one that fails to parse,
    // costs one discarded byte, and the scan goes on at the next byte.
    if (scan == Scan::Found || scan == Scan::NeedMore) {
      return package;
    }
    SkipByte();
  }
  return package;
}

// The first byte is given up unconditionally, because Next left it in place as the start of an
// incomplete package.
std::optional<ReceivedPackage> RequestAssembler::NextAfterSilence() {
  while (!buffer_.empty()) {
    SkipByte();
    if (auto package = Next()) {
      return package;
    }
  }
  return std::nullopt;
}

}  // namespace Halvo::Simulator
