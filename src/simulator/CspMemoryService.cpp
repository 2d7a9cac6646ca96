// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulator/CspMemoryService.h"

#include "device/frames/CSPFrame.h"

namespace Halvo::Simulator {

// Only these four commands are served; Answer returns nothing for any other.
bool CspMemoryService::IsRequestCommand(std::uint8_t command) {
  return command == kRead16 || command == kRead32 || command == kWrite16 || command == kWrite32;
}

std::optional<std::uint32_t> CspMemoryService::Address(const std::uint8_t* b,
                                                       std::size_t size) const {
  if (size == 2) {
    // In a two-byte address, the bytes 12 34 give 0x1234 MSB first and 0x3412 otherwise.
    return options_.addressMsbFirst ? (b[0] << 8 | b[1]) : (b[1] << 8 | b[0]);
  }
  if (size == 4) {
    // The upper half always travels low byte first ([b2, b3]); only the lower half follows
    // the unit's byte order: 0x12345 is 01 00 23 45 MSB first and 01 00 45 23 otherwise.
    const std::uint32_t high = b[1] << 8 | b[0];
    const std::uint32_t low = options_.addressMsbFirst ? (b[2] << 8 | b[3]) : (b[3] << 8 | b[2]);
    return high << 16 | low;
  }
  // No other address size is read.
  return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> CspMemoryService::Package(
    std::uint8_t command, const std::vector<std::uint8_t>& data) const {
  TCSPFrame frame;
  frame.SetDataOnlyChecksum(options_.dataOnlyChecksum);
  // A failure to build the frame or to get its package gives nothing instead of an answer.
  if (frame.SetCSPData(command, data.data(), static_cast<int>(data.size())) != 0) {
    return std::nullopt;
  }
  const std::uint8_t* package = frame.GetCSPPackage();
  if (package == nullptr) {
    return std::nullopt;
  }
  return std::vector<std::uint8_t>(package, package + frame.GetCSPPackageLength());
}

std::optional<std::vector<std::uint8_t>> CspMemoryService::Answer(const TCSPFrame& request) {
  const std::uint8_t command = request.Command();
  if (!IsRequestCommand(command)) {
    return std::nullopt;
  }
  const std::size_t addressSize = (command == kRead16 || command == kWrite16) ? 2 : 4;
  const bool write = command == kWrite16 || command == kWrite32;
  const std::size_t length = request.DataLength();
  const std::uint8_t* data = request.Data();
  // A request is the address, a count byte and, for writes, that many data bytes; a 16-bit read of
  // 5 bytes is exactly 3 bytes, and a 16-bit write of 2 bytes is 5 bytes.
  if (data == nullptr || length < addressSize + 1) {
    return std::nullopt;
  }
  const std::size_t count = data[addressSize];
  const std::size_t expected = addressSize + 1 + (write ? count : 0);
  const auto address = Address(data, addressSize);
  // A wrong length or a range outside the memory gives no answer at all.
  if (length != expected || !address || !memory_.Contains(*address, count)) {
    return std::nullopt;
  }
  // The answer starts with the request's address and count; a read appends the bytes, and a write
  // sends only that echo.
  std::vector<std::uint8_t> answer(data, data + addressSize + 1);
  if (write) {
    memory_.Write(*address, data + addressSize + 1, count);
  } else {
    std::vector<std::uint8_t> bytes;
    memory_.Read(*address, count, bytes);
    answer.insert(answer.end(), bytes.begin(), bytes.end());
  }
  // A unit may mark its answers with a command byte of its own.
  constexpr std::uint8_t kOtherCommandBit = 0x80;
  // The XOR flips the top bit of the command, so a command that already has it set loses it.
  return Package(variants_.otherMemoryCommand ? command ^ kOtherCommandBit : command, answer);
}

bool CspMemoryService::StatusAnswersWrite(const TCSPFrame& request) const {
  // This is true only with the write-status variant, and only for the two write commands.
  return variants_.statusToMemoryWrites &&
         (request.Command() == kWrite16 || request.Command() == kWrite32);
}

}  // namespace Halvo::Simulator
