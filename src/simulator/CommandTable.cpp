// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulator/CommandTable.h"

#include <algorithm>

#include "simulator/WireWords.h"

namespace Halvo::Simulator {

namespace {

using Request = std::vector<std::uint8_t>;

constexpr std::size_t kNameSize = RouteStore::kNameSize;
// 56 bytes is the 0x23 record: id 2, name 20, zero word 2, latitude 4, longitude 4, value 2, which
// is 34 bytes, plus 22 zero bytes; the route record is id 2, name 20, count 2 and alarm points 2,
// which is 26 bytes.
constexpr std::size_t kWaypointRecordSize = 56;
constexpr std::size_t kRouteRecordSize = 26;

CommandReply Data(WordWriter& writer) {
  return CommandReply{writer.Take(), 0};
}

// A failure answers the status word alone; success answers the new id as one word.
CommandReply NewId(UnitStatus status, std::uint16_t id) {
  if (status != UnitStatus::Ok) {
    return CommandReply::Status(status);
  }
  WordWriter w;
  w.Word(id);
  return Data(w);
}

// Each item takes 30 bytes: flags 2, six time bytes, a word, latitude 4, longitude 4, then four
// words and a long; the year is counted from 2000, so 2023 goes out as 23, and an item without a
// position sends 0 for both coordinates.
void WriteItem(WordWriter& w, const LogItem& item) {
  const bool fix = item.HasPosition();
  w.Word(item.flags)
      .Byte(static_cast<std::uint8_t>(item.time.year - 2000))
      .Byte(static_cast<std::uint8_t>(item.time.month))
      .Byte(static_cast<std::uint8_t>(item.time.day))
      .Byte(static_cast<std::uint8_t>(item.time.hour))
      .Byte(static_cast<std::uint8_t>(item.time.minute))
      .Byte(static_cast<std::uint8_t>(item.time.second))
      .Word(item.word8)
      .Long(fix ? static_cast<std::uint32_t>(item.latitude) : 0)
      .Long(fix ? static_cast<std::uint32_t>(item.longitude) : 0)
      .Word(static_cast<std::uint16_t>(item.altitude))
      .Word(item.word20)
      .Word(static_cast<std::uint16_t>(item.value22))
      .Word(item.value24)
      .Long(item.long26);
}

}  // namespace

CommandReply CommandReply::Status(UnitStatus status) {
  const auto code = static_cast<std::uint16_t>(status);
  // The status is sent high byte first: a code 0x80nn becomes the bytes 0x80, nn.
  return CommandReply{{static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code)}, 0};
}

CommandReply CommandTable::Execute(std::uint8_t command, const Request& request) {
  using Handler = CommandReply (CommandTable::*)(const Request&);
  struct Entry {
    std::uint8_t command;
    std::size_t minimumRequest;
    Handler handler;
  };
  // Each minimum request size covers the highest offset its handler reads (0x21 and 0x47 read a
  // word at offset 4, so they need 6 bytes), which lets the handlers read fixed offsets without
  // checking the size again.
  static constexpr Entry kTable[] = {
      {0x21, 6, &CommandTable::WaypointList},
      {0x22, 0, &CommandTable::RouteList},
      {0x23, 2, &CommandTable::GetWaypoint},
      {0x24, 2, &CommandTable::RouteInfo},
      {0x26, 2, &CommandTable::DeleteRoute},
      {0x27, 2, &CommandTable::DeleteWaypoint},
      {0x29, kWaypointRecordSize, &CommandTable::AddWaypoint},
      {0x2A, 6, &CommandTable::SetRoutePoint},
      {0x2B, kRouteRecordSize, &CommandTable::AddRoute},
      {0x2C, 0, &CommandTable::Compact},
      {0x42, 2, &CommandTable::LogInfo},
      {0x47, 6, &CommandTable::LogItems},
  };
  const auto* entry = std::find_if(std::begin(kTable), std::end(kTable),
                                   [command](const Entry& e) { return e.command == command; });
  if (entry == std::end(kTable)) {
    return CommandReply::Status(UnitStatus::UnknownCommand);
  }
  // A request that is too short answers Unsuccessful before any handler runs, so nothing is
  // changed.
  if (request.size() < entry->minimumRequest) {
    return CommandReply::Status(UnitStatus::Unsuccessful);
  }
  return (this->*(entry->handler))(request);
}

CommandReply CommandTable::WaypointList(const Request& request) {
  // Only the word at offset 4 is used; the first two words are ignored.
  const std::uint16_t routeId = WordReader(request).Word(4);
  const Route* route = routes_.FindRoute(routeId);
  if (route == nullptr) {
    return CommandReply::Status(UnitStatus::RouteNotFound);
  }
  WordWriter w;
  // The answer holds the route id, the count, a zero word and then the ids; the count is cut to 16
  // bits.
  w.Word(routeId)
      .Word(static_cast<std::uint16_t>(route->waypoints.size()))
      .Word(0)
      .Words(route->waypoints);
  return Data(w);
}

CommandReply CommandTable::RouteList(const Request&) {
  const std::vector<std::uint16_t> ids = routes_.RouteIds();
  WordWriter w;
  w.Word(0).Word(static_cast<std::uint16_t>(ids.size())).Words(ids);
  return Data(w);
}

CommandReply CommandTable::GetWaypoint(const Request& request) {
  const Waypoint* waypoint = routes_.FindWaypoint(WordReader(request).Word(0));
  if (waypoint == nullptr) {
    return CommandReply::Status(UnitStatus::WaypointNotFound);
  }
  WordWriter w;
  w.Word(waypoint->id)
      .Text(waypoint->name, kNameSize)
      .Word(0)
      .Long(static_cast<std::uint32_t>(waypoint->latitude))
      .Long(static_cast<std::uint32_t>(waypoint->longitude))
      .Word(static_cast<std::uint16_t>(waypoint->value))
      .Zeros(kWaypointRecordSize - 34);
  return Data(w);
}

CommandReply CommandTable::RouteInfo(const Request& request) {
  const Route* route = routes_.FindRoute(WordReader(request).Word(0));
  if (route == nullptr) {
    return CommandReply::Status(UnitStatus::RouteNotFound);
  }
  WordWriter w;
  w.Word(route->id)
      .Text(route->name, kNameSize)
      .Word(static_cast<std::uint16_t>(route->waypoints.size()))
      .Word(route->alarmPoints);
  return Data(w);
}

CommandReply CommandTable::DeleteRoute(const Request& request) {
  return CommandReply::Status(routes_.DeleteRoute(WordReader(request).Word(0)));
}

CommandReply CommandTable::DeleteWaypoint(const Request& request) {
  return CommandReply::Status(routes_.DeleteWaypoint(WordReader(request).Word(0)));
}

CommandReply CommandTable::AddWaypoint(const Request& request) {
  const WordReader r(request);
  Waypoint waypoint;
  // The fields are read at the same offsets as in the 0x23 record; the id at offset 0 is ignored,
  // and the store assigns a new id into `id`.
  waypoint.name = r.Text(2, kNameSize);
  waypoint.latitude = static_cast<std::int32_t>(r.Long(24));
  waypoint.longitude = static_cast<std::int32_t>(r.Long(28));
  waypoint.value = static_cast<std::int16_t>(r.Word(32));
  std::uint16_t id = 0;
  const UnitStatus status = routes_.AddWaypoint(waypoint, id);
  if (status == UnitStatus::Ok && variants_.recordsToRouteWrites) {
    // Running GetWaypoint on a made-up two-byte request holding the new id makes the answer
    // exactly the 0x23 record.
    return GetWaypoint(WordWriter().Word(id).Take());
  }
  return NewId(status, id);
}

CommandReply CommandTable::SetRoutePoint(const Request& request) {
  const WordReader r(request);
  // The request holds the route id, the waypoint id and the position, in that order.
  const UnitStatus status = routes_.SetRoutePoint(r.Word(0), r.Word(2), r.Word(4));
  if (status == UnitStatus::Ok && variants_.recordsToRouteWrites) {
    // Only the first six bytes are echoed; any extra request bytes are dropped.
    return CommandReply{Request(request.begin(), request.begin() + 6), 0};
  }
  return CommandReply::Status(status);
}

CommandReply CommandTable::AddRoute(const Request& request) {
  std::uint16_t id = 0;
  // Only the name at offset 2 counts; the rest of the 26-byte record is ignored.
  const UnitStatus status = routes_.AddRoute(WordReader(request).Text(2, kNameSize), id);
  if (status == UnitStatus::Ok && variants_.recordsToRouteWrites) {
    return RouteInfo(WordWriter().Word(id).Take());
  }
  return NewId(status, id);
}

CommandReply CommandTable::Compact(const Request&) {
  routes_.Compact();
  // The compaction request byte in the unit's memory is set back to 0.
  memory_.SetByte(MemoryMap::kCompactionRequest, 0);
  CommandReply reply = CommandReply::Status(UnitStatus::Ok);
  // The Ok answer is held back for the unit's compaction time.
  reply.busyMs = compactionMs_;
  return reply;
}

const StoredLog* CommandTable::FindLog(unsigned id) const {
  // The first log with the id wins; the pointer stays valid only while logs_ is not changed.
  const auto it =
      std::find_if(logs_.begin(), logs_.end(), [id](const StoredLog& log) { return log.id == id; });
  return it == logs_.end() ? nullptr : &*it;
}

CommandReply CommandTable::LogInfo(const Request& request) {
  const StoredLog* log = FindLog(WordReader(request).Word(0));
  if (log == nullptr) {
    return CommandReply::Status(UnitStatus::LogNotFound);
  }
  WordWriter w;
  w.Word(static_cast<std::uint16_t>(log->id))
      .Text(log->name, kNameSize)
      .Word(static_cast<std::uint16_t>(log->items.size()))
      .Word(log->firstItem);
  return Data(w);
}

CommandReply CommandTable::LogItems(const Request& request) {
  const WordReader r(request);
  // Item numbers are absolute, and the log's items start at firstItem.
  const std::size_t first = r.Word(0);
  const std::size_t asked = std::min<std::size_t>(r.Word(2), kMaxItemsPerAnswer);
  const StoredLog* log = FindLog(r.Word(4));
  if (log == nullptr) {
    return CommandReply::Status(UnitStatus::LogNotFound);
  }
  // Only the log's own items are given out; a range past its end yields fewer.
  const std::size_t begin = log->firstItem;
  const std::size_t end = begin + log->items.size();
  // With firstItem 100 and 50 items, a request for 20 items from 145 is capped at 8, then at the 5
  // left, so items 45 to 49 of the log are sent; starting at 99 or 150 sends the log id and a
  // count of 0.
  const std::size_t count = (first >= begin && first < end) ? std::min(asked, end - first) : 0;
  WordWriter w;
  w.Word(static_cast<std::uint16_t>(log->id)).Word(static_cast<std::uint16_t>(count));
  for (std::size_t i = 0; i < count; ++i) {
    WriteItem(w, log->items[first - begin + i]);
  }
  return Data(w);
}

}  // namespace Halvo::Simulator
