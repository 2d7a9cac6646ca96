// SPDX-License-Identifier: LGPL-3.0-or-later
#include "device/fuzz/ScriptedChannel.h"

#include <algorithm>

#include "device/frames/CSPFrame.h"
#include "device/frames/iTalkFrame.h"

namespace R7Testing {

using Halvo::Communication::CommPort;

namespace {

// Requests with this command carry a CSP package in their data part, which MemoryAnswer answers in
// kind.
constexpr std::uint8_t kCspCarrier = 0xF3;
constexpr std::uint8_t kLogItems = 0x47;
// Bytes per item in an item answer.
constexpr int kItemSize = 30;
// Limits passed to Take, so each chosen size lies below them: up to 599 raw bytes, 299 data bytes,
// 63 noise bytes.
constexpr std::size_t kMaxRaw = 600;
constexpr std::size_t kMaxData = 300;
constexpr std::size_t kMaxNoise = 64;

// The ways an answer can be shaped; Take(kSelectors) picks one of the eight, and kSilence gives no
// answer at all.
enum Selector : std::size_t {
  kSilence,
  kRaw,
  kFramed,
  kStatus,
  kFitted,
  kNoisyFitted,
  kWrongId,
  kTruncated,
  kSelectors
};

// The size of a whole answer to the unit's iTalk commands; others get what the script says.
std::size_t AnswerSize(std::uint8_t command) {
  switch (command) {
    case 0x21:
      return 106;
    case 0x22:
      return 204;
    case 0x23:
      return 56;
    case 0x24:
    case 0x42:
      return 26;
    case 0x29:
    case 0x2B:
      return 2;
    // Zero tells FittedData to let the script choose the size.
    default:
      return 0;
  }
}

// What one request asked for, as far as the answer needs to know.
struct Request {
  std::int16_t id = 0;
  std::uint8_t command = 0;
  std::vector<std::uint8_t> data;

  static Request Parse(const std::uint8_t* bytes, std::size_t count) {
    Request request;
    iTalkFrame frame;
    // A request that is not a valid package, or that has no data part, keeps id 0, command 0 and
    // no data.
    if (frame.PurgePackage(bytes, static_cast<int>(count)) && frame.Data() != nullptr) {
      request.id = frame.PackageID();
      request.command = frame.Command();
      request.data.assign(frame.Data(), frame.Data() + frame.DataLength());
    }
    return request;
  }

  // Memory answers carry the package id 0; the others the negated id of the request.
  std::int16_t AnswerId() const {
    // Id 5 is answered with -5; carried CSP requests get 0.
    return command == kCspCarrier ? 0 : static_cast<std::int16_t>(-id);
  }
};

// A carried CSP answer that repeats the request's parameter: for a read followed by as many
// memory bytes as asked for, for a write by nothing more than the address and count.
std::vector<std::uint8_t> MemoryAnswer(const Request& request, AnswerScript& script) {
  const std::vector<std::uint8_t>& csp = request.data;
  // A carried package too short for its own overhead gets arbitrary bytes of a scripted size
  // instead.
  if (csp.size() < static_cast<std::size_t>(TCSPFrame::kOverhead)) {
    return script.TakeBytes(script.Take(kMaxData));
  }
  // The slice is bounded by both the declared length and the bytes actually present, so it never
  // runs past the request.
  const std::size_t length = std::min<std::size_t>(csp.size() - TCSPFrame::kOverhead,
                                                   static_cast<std::size_t>(csp[1] << 8 | csp[2]));
  const std::uint8_t command = csp[0];
  // 0x05 and 0x15 are reads; 0x05 and 0x06 use two address bytes, the others four.
  const bool read = command == 0x05 || command == 0x15;
  const std::size_t addressBytes = command == 0x05 || command == 0x06 ? 2 : 4;
  std::vector<std::uint8_t> parameter(
      csp.begin() + TCSPFrame::kHeaderSize,
      csp.begin() + TCSPFrame::kHeaderSize + static_cast<std::ptrdiff_t>(length));
  if (read && !parameter.empty()) {
    // The last parameter byte is taken as the count of memory bytes; the script may supply fewer
    // when it runs out.
    const std::vector<std::uint8_t> memory = script.TakeBytes(parameter.back());
    parameter.insert(parameter.end(), memory.begin(), memory.end());
  } else if (!read) {
    // A write echoes only the address and the count byte.
    parameter.resize(std::min(parameter.size(), addressBytes + 1));
  }
  TCSPFrame answer;
  // A parameter the CSP builder refuses leaves no answer.
  if (answer.SetCSPData(command, parameter.data(), static_cast<int>(parameter.size())) != 0) {
    return {};
  }
  const std::uint8_t* bytes = answer.GetCSPPackage();
  return bytes == nullptr ? std::vector<std::uint8_t>()
                          : std::vector<std::uint8_t>(bytes, bytes + answer.GetCSPPackageLength());
}

// Items as many as asked for (the request's second word), with arbitrary contents.
std::vector<std::uint8_t> ItemsAnswer(const Request& request, AnswerScript& script) {
  // A request shorter than two words asks for no items.
  const std::size_t asked = request.data.size() >= 4 ? (request.data[2] << 8 | request.data[3]) : 0;
  std::vector<std::uint8_t> data = script.TakeBytes(2);
  // Pads the first word with zeros if the script ran out, so the count always lands at offsets 2
  // and 3.
  data.resize(2);
  data.push_back(static_cast<std::uint8_t>(asked >> 8));
  data.push_back(static_cast<std::uint8_t>(asked));
  const std::vector<std::uint8_t> items =
      script.TakeBytes(std::min<std::size_t>(asked, 8) * kItemSize);
  data.insert(data.end(), items.begin(), items.end());
  return data;
}

std::vector<std::uint8_t> FittedData(const Request& request, AnswerScript& script) {
  if (request.command == kCspCarrier) {
    return MemoryAnswer(request, script);
  }
  if (request.command == kLogItems) {
    return ItemsAnswer(request, script);
  }
  const std::size_t size = AnswerSize(request.command);
  return script.TakeBytes(size != 0 ? size : script.Take(kMaxData));
}

}  // namespace

std::uint8_t AnswerScript::Next() {
  // Past the end of the script every byte reads as 0.
  return m_used < m_size ? m_data[m_used++] : 0;
}

std::size_t AnswerScript::Take(std::size_t limit) {
  if (limit == 0) {
    return 0;
  }
  // Two script bytes form a 16-bit value reduced modulo limit, so the result lies in 0..limit-1; a
  // zero limit consumes no bytes.
  const std::size_t value = static_cast<std::size_t>(Next()) << 8 | Next();
  return value % limit;
}

std::vector<std::uint8_t> AnswerScript::TakeBytes(std::size_t count) {
  // The count is clamped to what remains, so m_used never passes m_size.
  const std::size_t available = std::min(count, m_size - m_used);
  std::vector<std::uint8_t> bytes(m_data + m_used, m_data + m_used + available);
  m_used += available;
  return bytes;
}

std::vector<std::uint8_t> AnswerScript::AnswerTo(const std::uint8_t* bytes, std::size_t count) {
  // An exhausted script gives silence for every further request.
  if (m_used >= m_size) {
    return {};
  }
  // Parsing the request reads only the written bytes, none of the script.
  const Request request = Request::Parse(bytes, count);
  switch (Take(kSelectors)) {
    case kRaw:
      // Raw bytes are not framed, so the device sees arbitrary line data.
      return TakeBytes(Take(kMaxRaw));
    case kFramed:
      return iTalkFrame::UnitAnswer(request.AnswerId(), request.command, TakeBytes(Take(kMaxData)));
    case kStatus:
      // A two-byte data part: 0x80 and a scripted byte.
      return iTalkFrame::UnitAnswer(request.AnswerId(), request.command,
                                    {0x80, static_cast<std::uint8_t>(Take(256))});
    case kFitted:
      return iTalkFrame::UnitAnswer(request.AnswerId(), request.command,
                                    FittedData(request, *this));
    case kNoisyFitted: {
      // Noise placed before a valid answer, which the receiver must skip.
      std::vector<std::uint8_t> line = TakeBytes(Take(kMaxNoise));
      const std::vector<std::uint8_t> answer =
          iTalkFrame::UnitAnswer(request.AnswerId(), request.command, FittedData(request, *this));
      line.insert(line.end(), answer.begin(), answer.end());
      return line;
    }
    case kWrongId:
      // Any 16-bit id, so the answer may not match the request.
      return iTalkFrame::UnitAnswer(static_cast<std::int16_t>(Take(0x10000)), request.command,
                                    FittedData(request, *this));
    case kTruncated: {
      std::vector<std::uint8_t> answer =
          iTalkFrame::UnitAnswer(request.AnswerId(), request.command, FittedData(request, *this));
      // Take(size + 1) removes 0 up to all of the answer's bytes from its end.
      answer.resize(answer.size() - std::min(answer.size(), Take(answer.size() + 1)));
      return answer;
    }
    default:
      return {};
  }
}

bool ScriptedChannel::write(const unsigned char* data, std::size_t count) {
  if (!isOpen()) {
    setError(CommPort::NotOpen);
    return false;
  }
  const std::vector<std::uint8_t> answer = m_script->AnswerTo(data, count);
  // Only bytes already read are dropped; unread ones stay ahead of the new answer.
  m_received.erase(m_received.begin(), m_received.begin() + static_cast<std::ptrdiff_t>(m_readAt));
  m_readAt = 0;
  m_received.insert(m_received.end(), answer.begin(), answer.end());
  setError(CommPort::NoError);
  return true;
}

std::size_t ScriptedChannel::read(unsigned char* dest, std::size_t count,
                                  unsigned long /*timeoutMs*/) {
  if (!isOpen()) {
    setError(CommPort::NotOpen);
    return 0;
  }
  // Returns what is buffered without waiting; fewer bytes than asked report ReadShort.
  const std::size_t n = std::min(count, m_received.size() - m_readAt);
  std::copy_n(m_received.data() + m_readAt, n, dest);
  m_readAt += n;
  setError(n == count ? CommPort::NoError : CommPort::ReadShort);
  return n;
}

bool ScriptedChannel::open(const char* portName) {
  if (isOpen()) {
    setError(CommPort::PortBusy);
    return false;
  }
  // The port number is taken from the name passed to open.
  setOpen(true, portNumberOf(portName));
  setError(CommPort::NoError);
  return true;
}

bool ScriptedChannel::probe(const char* /*portName*/) {
  // Probing succeeds only while the channel is closed.
  setError(isOpen() ? CommPort::PortBusy : CommPort::NoError);
  return !isOpen();
}

bool ScriptedChannel::close() {
  if (!isOpen()) {
    setError(CommPort::NotOpen);
    return false;
  }
  setOpen(false, 0);
  Forget();
  setError(CommPort::NoError);
  return true;
}

}  // namespace R7Testing
