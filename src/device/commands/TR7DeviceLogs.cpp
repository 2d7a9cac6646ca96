// SPDX-License-Identifier: LGPL-3.0-or-later
// The log operations of TR7Device: index table, headers, item summaries, items, memory points.
#include <algorithm>
#include <cstring>

#include "device/commands/TR7Device.h"
#include "device/commands/TrackPoints.h"
#include "device/commands/WireOrder.h"
#include "toolkit/MessageBox.h"

// The table is cleared first. The read then covers every entry, one byte per log slot.
int TR7Device::GetLogHeadersTable(R7Track::IndexTable& table) {
  return Guarded("TR7Device::GetLogHeadersTable :", [&] {
    table.fill(0);
    return ReadBytes(R7Memory::kLogIndexTable, static_cast<int>(table.size()), table.data());
  });
}

// A slot below 0 or above kMaxLogs is refused with a message box shown directly, not through the
// local log.
int TR7Device::GetLogHeader(int slot, R7Track::LogHeader& header) {
  return Guarded("TR7Device::GetLogHeader :", [&] {
    if (slot < 0 || slot > R7Memory::kMaxLogs) {
      Halvo::SwToolkit::MessageBox::Show(
          "Log header slot " + std::to_string(slot) +
          " is out of range: the unit keeps its logs in slots 1 to " +
          std::to_string(R7Memory::kMaxLogs) + ".");
      return -1;
    }
    if (ReadBytes(R7Memory::LogHeaderAddress(slot), R7Memory::kLogHeaderSize, header.data()) != 0) {
      return -1;
    }
    // The slot is stamped into byte kSlotOffset after the read, overwriting what the unit stored
    // there, so the header records where it came from.
    header[R7Track::kSlotOffset] = static_cast<std::uint8_t>(slot);
    return 0;
  });
}

// The log id becomes a one-word request. The answer gets room for exactly one LogInfo of 26 bytes,
// and DecodeLogInfo rejects anything shorter.
int TR7Device::GetLogInfo(int logId, R7Track::LogInfo& info) {
  return Guarded("TR7Device::GetLogInfo:", [&] {
    return Query(R7Command::kGetLogInfo, R7Route::IdRequest(static_cast<std::uint16_t>(logId)),
                 R7Track::LogInfo::kWireSize, R7Track::DecodeLogInfo, info);
  });
}

// The request is three big-endian words: first item, count and log id, each cut to 16 bits. The
// answer must both report and hold at least count items. For example, with count 8 a full answer
// is 4 + 8 × 30 = 244 bytes.
int TR7Device::GetLogItems8(int logId, int firstItem, std::uint8_t* destination, int count) {
  return Guarded("TR7Device::GetLogItems8 :", [&] {
    if (destination == nullptr || count < 1 || count > R7Track::kItemsPerBatch) {
      return -1;
    }
    Bytes request(6);
    R7Wire::PutWord(&request[0], static_cast<std::uint16_t>(firstItem));
    R7Wire::PutWord(&request[2], static_cast<std::uint16_t>(count));
    R7Wire::PutWord(&request[4], static_cast<std::uint16_t>(logId));
    Bytes answer;
    if (iTalkCommand(R7Command::kGetLogItems8, request, R7Track::kItemsAnswerSize, answer) != 0) {
      return -1;
    }
    constexpr std::size_t kHeader = R7Track::kItemsAnswerHeader;
    // An answer shorter than its 4-byte header counts as zero items.
    const int returned = answer.size() >= kHeader ? R7Wire::Word(&answer[2]) : 0;
    // Only whole 30-byte items after the header count: a 200-byte answer gives (200 - 4) / 30 = 6,
    // which fails a request for 8.
    const auto room = (answer.size() - std::min(answer.size(), kHeader)) /
                      static_cast<std::size_t>(R7Track::kLogItemSize);
    if (returned < count || room < static_cast<std::size_t>(count)) {
      Note("GetLogItems8: the unit answered " + std::to_string(returned) + " items (" +
           std::to_string(room) + " whole) of " + std::to_string(count));
      return -1;
    }
    // Items are converted in the answer buffer before the copy, so destination only ever receives
    // host-order items.
    std::uint8_t* item = answer.data() + R7Track::kItemsAnswerHeader;
    for (int i = 0; i < count; ++i, item += R7Track::kLogItemSize) {
      R7Track::ItemToHostOrder(item);
    }
    std::memcpy(destination, answer.data() + R7Track::kItemsAnswerHeader,
                static_cast<std::size_t>(count) * R7Track::kLogItemSize);
    return 0;
  });
}

// count 20 runs batches of 8, 8 and 4, reporting 0, 40 and 80 before each batch and 100 at the
// end. A count of 0 fetches nothing, reports 100 and succeeds. A failed batch stops the download,
// leaving earlier batches in destination.
int TR7Device::GetLogItems(int logId, int firstItem, std::uint8_t* destination, int count) {
  return Guarded("TR7Device::GetLogItems :", [&] {
    if (count < 0 || (count > 0 && destination == nullptr)) {
      return -1;
    }
    const auto total = static_cast<std::size_t>(count);
    std::size_t remaining = total;
    while (remaining > 0) {
      ReportProgress(R7Track::DownloadPercent(remaining, total));
      const int batch = static_cast<int>(std::min<std::size_t>(remaining, R7Track::kItemsPerBatch));
      if (GetLogItems8(logId, firstItem, destination, batch) != 0) {
        return -1;
      }
      // The item number wraps at 16 bits, matching the one-word field of the request.
      firstItem = (firstItem + batch) & 0xFFFF;
      remaining -= static_cast<std::size_t>(batch);
      destination += static_cast<std::size_t>(batch) * R7Track::kLogItemSize;
    }
    ReportProgress(100);
    return 0;
  });
}

// The count is one unsigned byte, so a successful read returns 0 .. 255, and that byte itself is
// the return value.
int TR7Device::GetMempointCount() {
  return Guarded("TR7Device::GetMempointCount :", [&] {
    std::uint8_t count = 0;
    return ReadBytes(R7Memory::kMemPointCount, 1, &count) == 0 ? count : -1;
  });
}

int TR7Device::GetAllMempoints(MemPoints& points) {
  return Guarded("TR7Device::GetAllMempoints:", [&] {
    const int read = GetMempointCount();
    if (read < 0) {
      return -1;
    }
    // The modulo keeps the count within the MemPoints array. A reported count above kMaxMemPoints
    // wraps instead of being clamped, so kMaxMemPoints + 1 gives 0.
    const int count = read % (R7Memory::kMaxMemPoints + 1);
    // No points means no memory read, and points is left untouched.
    if (count == 0) {
      return 0;
    }
    return ReadBytes(R7Memory::kMemPoints, count * R7Memory::kMemPointSize, points.data()) == 0
               ? count
               : -1;
  });
}

// The callback's own result is not used, and this always returns 0.
int TR7Device::ReportProgress(int percent) {
  if (m_progress != nullptr) {
    (*m_progress)(percent);
  }
  return 0;
}
