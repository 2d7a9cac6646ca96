// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulator/SimulatedUnit.h"

namespace Halvo::Simulator {

namespace {

// Log header and memory point records are the unit's own memory: little-endian.
class LittleEndianRecord {
 public:
  // Starts zero-filled, so any offset a record never writes goes out as zero.
  explicit LittleEndianRecord(std::size_t size) : bytes_(size, 0) {}
  // at() throws std::out_of_range for an offset past the record's size.
  void Byte(std::size_t offset, std::uint8_t value) { bytes_.at(offset) = value; }
  // Low byte first: 0x1234 at offset 8 puts 0x34 at 8 and 0x12 at 9.
  void Word(std::size_t offset, std::uint16_t value) {
    Byte(offset, static_cast<std::uint8_t>(value));
    Byte(offset + 1, static_cast<std::uint8_t>(value >> 8));
  }
  void Long(std::size_t offset, std::uint32_t value) {
    Word(offset, static_cast<std::uint16_t>(value));
    Word(offset + 2, static_cast<std::uint16_t>(value >> 16));
  }
  void Time(std::size_t offset, const UnitTime& t) {
    // Six bytes, with the year stored as an offset from 2000, so 2009 is written as 9.
    Byte(offset, static_cast<std::uint8_t>(t.year - 2000));
    Byte(offset + 1, static_cast<std::uint8_t>(t.month));
    Byte(offset + 2, static_cast<std::uint8_t>(t.day));
    Byte(offset + 3, static_cast<std::uint8_t>(t.hour));
    Byte(offset + 4, static_cast<std::uint8_t>(t.minute));
    Byte(offset + 5, static_cast<std::uint8_t>(t.second));
  }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

std::optional<std::vector<std::uint8_t>> ItalkPackage(std::int16_t packageId, std::uint8_t command,
                                                      const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> package = iTalkFrame::UnitAnswer(packageId, command, data);
  if (package.empty()) {
    return std::nullopt;
  }
  return package;
}

}  // namespace

// Members are built in declaration order, so memory_ and logs_ exist before csp_ and commands_ are
// constructed from them; the memory is filled only afterwards.
SimulatedUnit::SimulatedUnit(const Scenario& scenario)
    : logs_(scenario.logs),
      routes_(scenario.routes, scenario.waypoints, scenario.limits),
      csp_(memory_, scenario.csp, scenario.answers),
      commands_(logs_, routes_, memory_, scenario.compactionMs, scenario.answers) {
  LayOutMemory(scenario);
}

void SimulatedUnit::LayOutMemory(const Scenario& s) {
  using namespace MemoryMap;
  // Patches are written last, so a scenario's memory entries override settings, headers, the index
  // table and memory points.
  memory_.Write(kSettingsBlock1, s.settings.block1.data(), s.settings.block1.size());
  memory_.Write(kSettingsBlock2, s.settings.block2.data(), s.settings.block2.size());
  memory_.Write(kSettingsBlock3, s.settings.block3.data(), s.settings.block3.size());
  memory_.SetByte(kModel, s.model);
  memory_.Write(kSerialNumber, s.serial.data(), s.serial.size());
  std::array<std::uint8_t, kMaxLogs> table{};
  // The default index table lists the logs' slots in log order, with entries past the last log
  // left zero; a scenario indexTable replaces it whole.
  for (std::size_t i = 0; i < logs_.size() && i < kMaxLogs; ++i) {
    WriteLogHeader(logs_[i]);
    table[i] = static_cast<std::uint8_t>(logs_[i].slot);
  }
  const auto& index = s.indexTable ? *s.indexTable : table;
  memory_.Write(kLogIndexTable, index.data(), index.size());
  WriteMemPoints();
  for (const MemoryPatch& patch : s.memory) {
    memory_.Write(patch.address, patch.bytes);
  }
}

void SimulatedUnit::WriteLogHeader(const StoredLog& log) {
  const LogSummary& s = log.summary;
  LittleEndianRecord h(MemoryMap::kLogHeaderSize);
  // Offset 23 is never written and stays zero.
  h.Byte(0, 1);  // slot in use
  // headerStart, when given, takes the place of the log start in the header.
  h.Time(1, log.headerStart.value_or(log.start));
  h.Byte(7, s.byte7);
  h.Word(8, s.ascent);
  h.Word(10, s.descent);
  h.Word(12, s.word12);
  h.Long(14, s.duration);
  h.Word(18, static_cast<std::uint16_t>(s.maxAltitude));
  h.Word(20, static_cast<std::uint16_t>(s.minAltitude));
  h.Byte(22, static_cast<std::uint8_t>(log.id));
  h.Byte(24, s.memPointMarker);
  h.Word(25, static_cast<std::uint16_t>(s.avgSpeed));
  h.Word(27, s.maxSpeed);
  h.Long(29, s.distance);
  h.Byte(33, static_cast<std::uint8_t>(log.slot));
  // The header lands at the address of the log's slot, not of its position in the list.
  memory_.Write(MemoryMap::LogHeaderAddress(log.slot), h.Bytes());
}

void SimulatedUnit::WriteMemPoints() {
  // Records are packed back to back from kMemPoints across all logs in log order, with no gap
  // between logs.
  std::uint32_t address = MemoryMap::kMemPoints;
  std::size_t count = 0;
  for (const StoredLog& log : logs_) {
    for (const MemPoint& p : log.memPoints) {
      // break leaves only the inner loop, but the test repeats for every later point, so nothing
      // past the limit is written.
      if (count == MemoryMap::kMaxMemPoints) {
        break;
      }
      LittleEndianRecord r(MemoryMap::kMemPointSize);
      r.Byte(0, static_cast<std::uint8_t>(log.id));
      r.Time(1, p.time);
      // Offset 7 is left zero; item is the point's index in the whole item store.
      r.Long(8, p.item);
      r.Long(12, static_cast<std::uint32_t>(p.latitude));
      r.Long(16, static_cast<std::uint32_t>(p.longitude));
      r.Word(20, static_cast<std::uint16_t>(p.altitude));
      memory_.Write(address, r.Bytes());
      address += MemoryMap::kMemPointSize;
      ++count;
    }
  }
  // The count byte gives the records actually written, at most kMaxMemPoints.
  memory_.SetByte(MemoryMap::kMemPointCount, static_cast<std::uint8_t>(count));
}

std::optional<UnitReply> SimulatedUnit::Respond(const ReceivedPackage& package) {
  if (const auto* italk = std::get_if<iTalkFrame>(&package)) {
    return RespondItalk(*italk);
  }
  // A package that is not iTalk holds the CSP alternative; a CSP answer carries no busy time.
  auto answer = csp_.Answer(std::get<TCSPFrame>(package));
  if (!answer) {
    return std::nullopt;
  }
  return UnitReply{std::move(*answer), 0};
}

std::optional<std::vector<std::uint8_t>> SimulatedUnit::StatusAnswer(const ReceivedPackage& package,
                                                                     std::uint8_t code) {
  const auto* italk = std::get_if<iTalkFrame>(&package);
  if (italk == nullptr) {
    return std::nullopt;
  }
  const std::uint8_t command = italk->Command();
  // A carried CSP status goes out with package id 0; any other gets the request's id negated, so
  // id 7 becomes -7.
  const auto id = command == CommandTable::kCspCarrier
                      ? std::int16_t{0}
                      : static_cast<std::int16_t>(-italk->PackageID());
  return ItalkPackage(id, command, {0x80, code});
}

std::vector<std::uint8_t> SimulatedUnit::CarriedCsp(const iTalkFrame& request) {
  // The carried package may be followed by the iTalk pad byte.
  const std::size_t size = static_cast<std::size_t>(request.DataLength());
  const std::uint8_t* data = request.Data();
  if (data != nullptr && size >= static_cast<std::size_t>(TCSPFrame::kOverhead)) {
    // Bytes 1 and 2 hold the CSP data length, high byte first; adding the overhead gives the full
    // package, so length 4 needs 4 + kOverhead bytes.
    const std::size_t packageSize = (data[1] << 8 | data[2]) + TCSPFrame::kOverhead;
    TCSPFrame frame;
    frame.SetDataOnlyChecksum(csp_.Options().dataOnlyChecksum);
    // The carried package must fill the data except for at most one pad byte, and must parse as
    // CSP under the unit's checksum option.
    if (packageSize <= size && size - packageSize <= 1 &&
        frame.CSP_SetData(data, static_cast<int>(packageSize)) == 0) {
      if (auto answer = csp_.Answer(frame)) {
        // For a write that is answered with a status, the unit sends status Ok in place of the CSP
        // answer.
        return csp_.StatusAnswersWrite(frame) ? CommandReply::Status(UnitStatus::Ok).data : *answer;
      }
    }
  }
  // A short, malformed or unanswered carried package answers Unsuccessful rather than nothing.
  return CommandReply::Status(UnitStatus::Unsuccessful).data;
}

std::optional<UnitReply> SimulatedUnit::RespondItalk(const iTalkFrame& request) {
  const std::uint8_t command = request.Command();
  std::optional<std::vector<std::uint8_t>> package;
  int busyMs = 0;
  if (command == CommandTable::kCspCarrier) {
    package = ItalkPackage(0, command, CarriedCsp(request));
  } else {
    const std::uint8_t* data = request.Data();
    // A request without data passes an empty body.
    const std::vector<std::uint8_t> body(data, data + (data ? request.DataLength() : 0));
    CommandReply reply = commands_.Execute(command, body);
    busyMs = reply.busyMs;
    package = ItalkPackage(static_cast<std::int16_t>(-request.PackageID()), command, reply.data);
  }
  // ItalkPackage yields nothing when the frame cannot be built, and then no reply goes out.
  if (!package) {
    return std::nullopt;
  }
  return UnitReply{std::move(*package), busyMs};
}

}  // namespace Halvo::Simulator
