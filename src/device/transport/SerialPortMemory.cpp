// SPDX-License-Identifier: LGPL-3.0-or-later
// Chunked reads and writes of the unit's memory in the three operation modes.
#include <cstring>

#include "device/frames/CSPFrame.h"
#include "device/transport/CspRequest.h"
#include "device/transport/SerialPort.h"
#include "toolkit/MessageBox.h"

using Halvo::SwToolkit::MessageBox;

namespace {

// A mode-3 unit acknowledges every written byte with this.
constexpr int kVectorWriteAck = 6;
constexpr std::uint8_t kVectorRead = 4;
constexpr std::uint8_t kVectorWriteShort = 3;
constexpr std::uint8_t kVectorWriteLong = 9;
constexpr std::uint32_t kVectorShortAddressLimit = 256;
// A CSP answer carried in iTalk starts with the CSP command and length bytes.
constexpr int kCspHeader = TCSPFrame::kHeaderSize;

std::uint8_t Low(std::uint32_t value) {
  return static_cast<std::uint8_t>(value);
}
std::uint8_t High(std::uint32_t value) {
  return static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

std::unique_ptr<std::uint8_t[]> TSerialPort::CSP_ReadMemory(std::uint32_t address, int count) {
  return MessageBox::Guard("TSerialPort:CSP_ReadMemory:", std::unique_ptr<std::uint8_t[]>(), [&] {
    std::unique_ptr<std::uint8_t[]> result;
    if (count <= 0) {
      return result;
    }
    result = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(count));
    Log("-------BEGIN READ-------");
    for (int remaining = count; remaining > 0;) {
      const int offset = count - remaining;
      const int chunk = CspRequest::ChunkSize(m_maxRead, remaining);
      if (!ReadChunk(address + static_cast<std::uint32_t>(offset), chunk, result.get() + offset)) {
        return std::unique_ptr<std::uint8_t[]>();
      }
      remaining -= chunk;
    }
    Log("Received ", count, " bytes OK.");
    Log("-------END OF READ-------");
    return result;
  });
}

bool TSerialPort::CSP_ReadMem(std::uint32_t address, int count, std::uint8_t* dest) {
  if (dest == nullptr) {
    return false;
  }
  const std::unique_ptr<std::uint8_t[]> bytes = CSP_ReadMemory(address, count);
  if (!bytes) {
    return false;
  }
  std::memcpy(dest, bytes.get(), static_cast<std::size_t>(count));
  return true;
}

bool TSerialPort::ReadChunk(std::uint32_t address, int chunk, std::uint8_t* dest) {
  if (m_halfDuplex && m_operationMode != ModeVector && chunk < CspRequest::kHalfDuplexMinimum) {
    Log("Halfduplex in use. Adding dummybytes to request");
  }
  switch (m_operationMode) {
    case ModeCSP:
      return ReadChunkCSP(address, chunk, dest);
    case ModeCSPInITalk:
      return ReadChunkITalk(address, chunk, dest);
    case ModeVector:
      return ReadChunkVector(address, chunk, dest);
    default:
      return false;
  }
}

bool TSerialPort::ReadChunkCSP(std::uint32_t address, int chunk, std::uint8_t* dest) {
  const CspRequest::ReadChunk plan =
      CspRequest::PlanRead(address, chunk, m_addressMsbFirst, m_halfDuplex);
  const int n = static_cast<int>(plan.parameter.size());
  // The answer repeats the parameter before the memory bytes.
  std::vector<std::uint8_t> answer(static_cast<std::size_t>(n + chunk + plan.extra));
  if (SendAndReceiveCSP(plan.command, plan.parameter.data(), n, answer.data(),
                        static_cast<int>(answer.size())) != 0 ||
      !RepeatsParameter(answer.data(), plan.parameter.data(), plan.parameter.size())) {
    return false;
  }
  std::memcpy(dest, answer.data() + n + plan.skip, static_cast<std::size_t>(chunk));
  return true;
}

bool TSerialPort::RepeatsParameter(const std::uint8_t* answer, const std::uint8_t* parameter,
                                   std::size_t length) {
  // An answer of the right size to another request (one that came after its time-out) would
  // otherwise pass for this one's.
  if (std::memcmp(answer, parameter, length) == 0) {
    return true;
  }
  Log("CSP answer to another request refused");
  return false;
}

bool TSerialPort::SendCSPInITalk(std::uint8_t command, const std::vector<std::uint8_t>& parameter,
                                 const CarriedAnswer& expected, iTalkData& reply) {
  TCSPFrame request;
  request.SetDataOnlyChecksum(m_dataPartChecksum);
  if (request.SetCSPData(command, parameter.data(), static_cast<int>(parameter.size())) != 0) {
    return false;
  }
  const std::uint8_t* package = request.GetCSPPackage();
  if (package == nullptr) {
    return false;
  }
  // One exchange is tried a second time; an answer too short for what was asked counts as
  // a failed exchange rather than being read past its end.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (SendAndReceiveITK(reply, kCSPInITalkCommand, package, request.GetCSPPackageLength()) &&
        AwaitOwnAnswer(reply, parameter.data(), expected)) {
      return true;
    }
  }
  return false;
}

bool TSerialPort::AwaitOwnAnswer(iTalkData& reply, const std::uint8_t* echo,
                                 const CarriedAnswer& expected) {
  // Memory answers all carry the package id 0: only the request's parameter, which the unit
  // repeats, tells this request's answer from one to an earlier request that came after its
  // time-out. Such an answer is passed over; this one's may still follow. The answer's
  // command byte is not compared: the unit promises a package of the same shape, not the
  // same command.
  for (;;) {
    if (const std::optional<std::uint8_t> status = StatusOf(reply)) {
      // A write may be answered with a status alone; a read needs its bytes.
      return AcceptStatus(*status) && expected.statusIsEnough;
    }
    if (reply.Datalen < expected.length) {
      Log("CSP answer too short: ", reply.Datalen, " of ", expected.length, " bytes");
      return false;
    }
    if (std::memcmp(reply.Data + kCspHeader, echo, expected.echoLength) == 0) {
      return true;
    }
    Log("CSP answer to another request passed over");
    if (!WaitForITKPackage(0, reply)) {
      return false;
    }
  }
}

bool TSerialPort::ReadChunkITalk(std::uint32_t address, int chunk, std::uint8_t* dest) {
  const CspRequest::ReadChunk plan =
      CspRequest::PlanRead(address, chunk, m_addressMsbFirst, m_halfDuplex);
  const int start = kCspHeader + static_cast<int>(plan.parameter.size()) + plan.skip;
  iTalkData reply;
  const CarriedAnswer expected{plan.parameter.size(), start + chunk, false};
  if (!SendCSPInITalk(plan.command, plan.parameter, expected, reply)) {
    return false;
  }
  std::memcpy(dest, reply.Data + start, static_cast<std::size_t>(chunk));
  return true;
}

bool TSerialPort::ReadChunkVector(std::uint32_t address, int chunk, std::uint8_t* dest) {
  for (int i = 0; i < chunk; ++i) {
    const std::uint32_t at = address + static_cast<std::uint32_t>(i);
    const std::uint8_t request[] = {1, Low(at), High(at), kVectorRead};
    const int answer = SendAndReceiveVector(request, sizeof request);
    if (answer < 0) {
      return false;
    }
    dest[i] = static_cast<std::uint8_t>(answer);
  }
  return true;
}

bool TSerialPort::CSP_WriteMemory(std::uint32_t address, const std::uint8_t* src, int count) {
  return MessageBox::Guard("TSerialPort::CSP_WriteMemory:", false, [&] {
    if (count == 0) {
      return true;
    }
    if (count < 0 || src == nullptr) {
      return false;
    }
    Log("-------BEGIN WRITE-------");
    for (int remaining = count; remaining > 0;) {
      const int offset = count - remaining;
      const int chunk = CspRequest::ChunkSize(m_maxWrite, remaining);
      if (!WriteChunk(address + static_cast<std::uint32_t>(offset), src + offset, chunk)) {
        return false;
      }
      remaining -= chunk;
    }
    Log("Written ", count, " bytes OK.");
    Log("-------END OF WRITE-------");
    return true;
  });
}

bool TSerialPort::WriteChunk(std::uint32_t address, const std::uint8_t* src, int chunk) {
  if (m_operationMode == ModeVector) {
    return WriteChunkVector(address, src, chunk);
  }
  const CspRequest::WriteChunk plan = CspRequest::PlanWrite(address, src, chunk, m_addressMsbFirst);
  if (m_operationMode == ModeCSPInITalk) {
    // The answer is a CSP package that repeats the address and the count, or a status.
    iTalkData reply;
    const auto echo = static_cast<std::size_t>(plan.addressLength + 1);
    const CarriedAnswer expected{echo, kCspHeader + static_cast<int>(echo), true};
    return SendCSPInITalk(plan.command, plan.parameter, expected, reply);
  }
  if (m_operationMode != ModeCSP) {
    return false;
  }
  // The answer repeats the address and the count.
  std::vector<std::uint8_t> answer(static_cast<std::size_t>(plan.addressLength + 1));
  return SendAndReceiveCSP(plan.command, plan.parameter.data(),
                           static_cast<int>(plan.parameter.size()), answer.data(),
                           static_cast<int>(answer.size())) == 0 &&
         RepeatsParameter(answer.data(), plan.parameter.data(), answer.size());
}

bool TSerialPort::WriteChunkVector(std::uint32_t address, const std::uint8_t* src, int chunk) {
  for (int i = 0; i < chunk; ++i) {
    const std::uint32_t at = address + static_cast<std::uint32_t>(i);
    std::vector<std::uint8_t> request;
    if (at < kVectorShortAddressLimit) {
      request = {1, Low(at), src[i], kVectorWriteShort};
    } else {
      request = {2, src[i], Low(at), High(at), kVectorWriteLong};
    }
    if (SendAndReceiveVector(request.data(), static_cast<int>(request.size())) != kVectorWriteAck) {
      return false;
    }
  }
  return true;
}
