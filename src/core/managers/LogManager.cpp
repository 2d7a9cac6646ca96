#include "core/managers/LogManager.h"

#include <cstdio>
#include <system_error>
#include <utility>
#include <vector>

#include "device/r7.h"
#include "platform/ProgramPaths.h"
#include "platform/RegionalTime.h"
#include "storage/DateTime.h"
#include "storage/SaveTarget.h"
#include "toolkit/Diagnostics.h"

namespace Halvo::Outdoor {
namespace fs = std::filesystem;
using SwToolkit::time_type;

namespace {

time_type HeaderStart(const r7_track_header& header) {
  const time_type fields{static_cast<std::int16_t>(header.Year),
                         static_cast<std::int16_t>(header.Month),
                         static_cast<std::int16_t>(header.Day),
                         static_cast<std::int16_t>(header.Hour),
                         static_cast<std::int16_t>(header.Minute),
                         static_cast<std::int16_t>(header.Second),
                         0};
  return ToTimeType(ToDateTimeValue(fields));
}

// The eight statistics of a header, in the order the log's fields are compared.
struct Statistics {
  double duration, ascent, avgSpeed, descent, distance, maxAltitude, maxSpeed, minAltitude;

  static Statistics Of(const r7_track_header& h) {
    return {static_cast<double>(h.LogLong14),  static_cast<double>(h.LogWord8),
            static_cast<double>(h.LogShort25), static_cast<double>(h.LogWord10),
            static_cast<double>(h.LogLong29),  static_cast<double>(h.LogShort18),
            static_cast<double>(h.LogWord27),  static_cast<double>(h.LogShort20)};
  }
  static Statistics Of(OutdoorLog& log) {
    return {log.Duration().Get(), log.Ascent().Get(),     log.AvgSpeed().Get(),
            log.Descent().Get(),  log.Distance().Get(),   log.MaxAltitude().Get(),
            log.MaxSpeed().Get(), log.MinAltitude().Get()};
  }
  void StoreIn(OutdoorLog& log) const {
    log.Duration().Set(duration);
    log.Distance().Set(distance);
    log.AvgSpeed().Set(avgSpeed);
    log.Ascent().Set(ascent);
    log.Descent().Set(descent);
    log.MaxAltitude().Set(maxAltitude);
    log.MinAltitude().Set(minAltitude);
    log.MaxSpeed().Set(maxSpeed);
  }
  friend bool operator==(const Statistics&, const Statistics&) = default;
};

// The first of stem + extension, stem + "_2" + extension, ... that names no file yet.
std::string FreeName(const std::string& stem, const std::string& extension) {
  std::string name = stem + extension;
  std::error_code ec;
  for (int n = 2; fs::exists(fs::symlink_status(name, ec)); ++n) {
    name = stem + "_" + std::to_string(n) + extension;
  }
  return name;
}

// A file that is not one of our containers is moved aside rather than deleted: it may
// still hold a track that the unit no longer has, and so may one set aside before.
void SetAside(const std::string& path) {
  const fs::path file(path);
  const std::string stem = (file.parent_path() / file.stem()).string();
  const std::string aside = FreeName(stem, file.extension().string() + ".damaged");
  std::error_code ec;
  fs::rename(path, aside, ec);
  DebugTrace() << "Unreadable log file set aside: " << path << " -> " << aside
               << (ec ? " failed: " + ec.message() : std::string()) << "\n";
}

}  // namespace

LogManager::LogManager()
    : foundObserver_(this, &LogManager::OnDeviceFound),
      headerObserver_(this, &LogManager::OnHeaderRead),
      contentObserver_(this, &LogManager::OnContentRead),
      finishedObserver_(this, &LogManager::OnDownloadingFinished),
      timesObserver_(this, &LogManager::OnLogTimesRead),
      root_(Platform::ProgramPaths::ForRunningProgram().ProgramFolder()) {}

// At exit the window and the managers that would hear of the removed rows may already be
// gone, and so may the publishers of their events: the logs are dropped without a word.
LogManager::~LogManager() {
  Purge(false);
}

std::string LogManager::FileStem(const time_type& start) {
  char text[64];
  std::snprintf(text, sizeof text, "%02d%02d%02d%02d%02d%02d", (start.year % 100 + 100) % 100,
                start.month, start.day, start.hour, start.minute, start.second);
  return text;
}

std::string LogManager::DisplayName(const time_type& start) {
  return Platform::RegionalDateLongTime(start.year, start.month, start.day, start.hour,
                                        start.minute, start.second);
}

LogMapType LogManager::Logs() const {
  LogMapType logs;
  for (const auto& [start, log] : logMap_) {
    logs.emplace(start, log.get());
  }
  return logs;
}

// ---- a unit was found ------------------------------------------------------------------------

void LogManager::OnDeviceFound(const ev_DeviceFound::EventType& event) {
  if (!OpenFolder(event->serial)) {
    return;
  }
  if (const int removed = Storage::ReplacingFile::RemoveLeftovers(folder_); removed > 0) {
    DebugTrace() << "Removed " << removed << " file(s) of saves killed midway in " << folder_
                 << "\n";
  }
  LoadStoredLogs();
  Purge();
  Raise<ev_GetDeviceContent>();
}

bool LogManager::OpenFolder(const std::string& serial) {
  const fs::path folder = root_ / ("DEVICE" + serial);
  std::error_code ec;
  if (!fs::is_directory(folder, ec) && !fs::create_directory(folder, ec)) {
    DebugTrace() << "Folder creation failed: " << folder.string() << "\n";
    return false;
  }
  clear();
  folder_ = folder.string() + "/";
  return true;
}

void LogManager::LoadStoredLogs() {
  std::error_code ec;
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& file = it->path();
    if (file.extension() != ".dat" || !it->is_regular_file(ec)) {
      continue;
    }
    const std::string path = file.string();
    bool known = false;
    for (const auto& entry : logMap_) {
      known = known || entry.second->LogFileName().Text() == path;
    }
    if (known) {
      continue;
    }
    auto log = std::make_unique<OutdoorLog>(path);
    if (log->LogFileName().Text().empty()) {
      log.reset();  // nothing was set, so nothing is written back
      SetAside(path);
      continue;
    }
    log->Ignore().Set(1);
    log->LogFileName().Set(path.c_str());
    const time_type start = log->StartTime().Get();
    logMap_.emplace(start, std::move(log));
  }
}

void LogManager::Destroy(Map::iterator entry, bool tellGrid) {
  OutdoorLog* log = entry->second.get();
  if (tellGrid) {
    Raise<ev_RemoveFromGrid>(log);
  }
  deviceIndex_.erase(log);
  timesIndex_.erase(log);
  if (priorityLog_ == log) {
    priorityLog_ = nullptr;
  }
  logMap_.erase(entry);  // saves the log
}

void LogManager::Purge(bool tellGrid) {
  for (auto it = logMap_.begin(); it != logMap_.end();) {
    auto next = std::next(it);
    if (it->second->LogStatus().Get() == LogStatusValue::kHeaderOnly) {
      const std::string path = it->second->LogFileName().Text();
      Destroy(it, tellGrid);
      std::error_code ec;
      fs::remove(path, ec);
    }
    it = next;
  }
}

void LogManager::clear() {
  contentRead_ = false;
  deviceLogCount_ = 0;
  priorityLog_ = nullptr;
  while (!logMap_.empty()) {
    Destroy(logMap_.begin());
  }
  deviceIndex_.clear();
  timesIndex_.clear();
  timesPending_ = 0;
}

// ---- the unit's headers ---------------------------------------------------------------------

void LogManager::OnHeaderRead(const ev_DeviceLogHeaderReadEvent& event) {
  deviceLogCount_ = event->count;
  if (folder_.empty() || event->table == nullptr || event->index < 0 ||
      event->index >= event->count) {
    return;
  }
  const r7_track_header& header = event->table[event->index];
  const time_type key = HeaderStart(header);
  if (OutdoorLog* match = FindMatch(key, header)) {
    match->Ignore().Set(0);
    if (match->LogStatus().Get() != LogStatusValue::kHeaderOnly && !match->HasSampleTimes() &&
        !match->Samples().Get().empty()) {
      timesIndex_[match] = event->index;
    }
    return;
  }
  CreateLog(key, header, event->index);
}

OutdoorLog* LogManager::FindMatch(const time_type& key, const r7_track_header& header) {
  const Statistics wanted = Statistics::Of(header);
  for (auto it = logMap_.find(key); it != logMap_.end(); ++it) {
    if (Statistics::Of(*it->second) == wanted) {
      return it->second.get();
    }
  }
  return nullptr;
}

std::string LogManager::FreeFileName(const time_type& start) const {
  return FreeName(folder_ + FileStem(start), ".dat");
}

void LogManager::CreateLog(const time_type& key, const r7_track_header& header, int index) {
  const std::string path = FreeFileName(key);
  auto log = std::make_unique<OutdoorLog>(path);
  log->LogName().Set(DisplayName(key).c_str());
  log->LogFileName().Set(path.c_str());
  log->LogStatus().Set(LogStatusValue::kHeaderOnly);
  log->Ignore().Set(0);
  log->StartTime().Set(key);
  Statistics::Of(header).StoreIn(*log);
  const int points =
      header.PointCount >= 0 && header.PointCount <= kMaximumPoints ? header.PointCount : 0;
  log->Samples().Set(std::vector<OutdoorSampleData>(static_cast<std::size_t>(points)));
  VERIFY(log->Save());
  deviceIndex_[log.get()] = index;
  logMap_.emplace(key, std::move(log));
}

// ---- list shown, downloads -------------------------------------------------------------------

void LogManager::OnContentRead(const ev_DeviceContentReadEvent&) {
  Raise<ev_PopulateGrid>(Logs());
  contentRead_ = true;
  if (AllDownloaded()) {
    AnnounceReadyIfDone();
    return;
  }
  RequestDownloads();
  Raise<ev_PopulateGrid>(Logs());
}

void LogManager::RaiseDownload(OutdoorLog* log) {
  const auto index = deviceIndex_.find(log);
  if (index == deviceIndex_.end()) {
    return;  // already requested
  }
  const int deviceIndex = index->second;
  deviceIndex_.erase(index);
  Raise<ev_DownloadLog>(log, deviceIndex);
}

void LogManager::RequestDownloads() {
  if (priorityLog_ != nullptr && priorityLog_->LogStatus().Get() == LogStatusValue::kHeaderOnly) {
    RaiseDownload(priorityLog_);
    return;
  }
  for (const auto& [start, log] : logMap_) {
    if (log->LogStatus().Get() == LogStatusValue::kHeaderOnly) {
      RaiseDownload(log.get());
    }
  }
}

void LogManager::OnDownloadingFinished(const ev_DownloadingFinishedEvent&) {
  Raise<ev_PopulateGrid>(Logs());
  if (contentRead_ && !AllDownloaded()) {
    RequestDownloads();  // after a priority download, the rest must still come
  }
  AnnounceReadyIfDone();
}

void LogManager::OnLogTimesRead(const ev_LogTimesReadEvent&) {
  if (timesPending_ > 0) {
    --timesPending_;
  }
  AnnounceReadyIfDone();
}

void LogManager::RequestTimes() {
  std::vector<std::pair<OutdoorLog*, int>> requests;
  for (const auto& [start, log] : logMap_) {
    if (const auto it = timesIndex_.find(log.get()); it != timesIndex_.end()) {
      requests.emplace_back(it->first, it->second);
    }
  }
  timesIndex_.clear();
  timesPending_ += static_cast<int>(requests.size());
  for (const auto& [log, index] : requests) {
    Raise<ev_AddLogTimes>(log, index);
  }
}

void LogManager::AnnounceReadyIfDone() {
  if (!AllDownloaded()) {
    return;
  }
  if (!timesIndex_.empty()) {
    RequestTimes();
  }
  if (timesPending_ > 0) {
    return;
  }
  RaiseUserMessage(1000, "");
  Raise<ev_DeviceReady>();
}

bool LogManager::AllDownloaded() const {
  if (!contentRead_) {
    return false;
  }
  for (const auto& [start, log] : logMap_) {
    if (log->LogStatus().Get() == LogStatusValue::kHeaderOnly) {
      return false;
    }
  }
  return true;
}

}  // namespace Halvo::Outdoor
