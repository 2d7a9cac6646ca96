// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/managers/LogManager.h"

#include <algorithm>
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
  return Storage::ToTimeType(Storage::ToDateTimeValue(fields));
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

// A damaged file is moved aside rather than deleted or written over: it may still hold a
// track that the unit no longer has, and so may one set aside before. Returns the new name
// ("" when it could not be moved).
std::string SetAside(const std::string& path, const std::string& damage) {
  const fs::path file(path);
  const std::string stem = (file.parent_path() / file.stem()).string();
  const std::string aside = FreeName(stem, file.extension().string() + ".damaged");
  std::error_code ec;
  fs::rename(path, aside, ec);
  DebugTrace() << "Unreadable log file set aside: " << path << " (" << damage << ") -> " << aside
               << (ec ? " failed: " + ec.message() : std::string()) << "\n";
  return ec ? std::string() : aside;
}

// Another process may have stored the log in the file meanwhile: only a file that still holds
// no track goes.
void RemoveIfHeaderOnly(const std::string& path) {
  bool headerOnly = false;
  {
    OutdoorLog onDisk(path);
    headerOnly = onDisk.Damage().empty() && onDisk.LogStatus().Get() == LogStatusValue::kHeaderOnly;
  }
  std::error_code ec;
  if (headerOnly) {
    fs::remove(path, ec);
  }
}

// The files that the saves of a unit's folder write: the logs, and their KML and GPX exports.
constexpr const char* kSavedExtensions[] = {".dat", ".kml", ".gpx"};

}  // namespace

LogManager::LogManager()
    : foundObserver_(this, &LogManager::OnDeviceFound),
      headerObserver_(this, &LogManager::OnHeaderRead),
      contentObserver_(this, &LogManager::OnContentRead),
      finishedObserver_(this, &LogManager::OnDownloadingFinished),
      timesObserver_(this, &LogManager::OnLogTimesRead),
      lookObserver_(this, &LogManager::OnLookForDevices),
      lostObserver_(this, &LogManager::OnDeviceLost),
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
  unitConnected_ = true;
  if (showsStored_) {
    showsStored_ = false;
    DropLogs();  // the unit's own content takes their place, even if its folder fails
  }
  if (!OpenFolder(event->serial)) {
    return;
  }
  if (lastUnit_ && lastUnit_->read() != event->serial) {
    lastUnit_->write(event->serial);
  }
  int removed = 0;
  for (const char* extension : kSavedExtensions) {
    removed += Platform::ReplacingFile::RemoveLeftovers(folder_, extension);
  }
  if (removed > 0) {
    DebugTrace() << "Removed " << removed << " file(s) of saves killed midway in " << folder_
                 << "\n";
  }
  LoadStoredLogs(folder_, true);
  Purge();
  Raise<ev_GetDeviceContent>();
}

fs::path LogManager::UnitFolder(const fs::path& root, const std::string& serial) {
  return root / (std::string(kUnitFolderPrefix) + serial);
}

bool LogManager::OpenFolder(const std::string& serial) {
  const fs::path folder = UnitFolder(root_, serial);
  // Another process may create it at the same moment: what counts is that it is there.
  std::error_code ec;
  fs::create_directory(folder, ec);
  if (!fs::is_directory(folder, ec)) {
    DebugTrace() << "Folder creation failed: " << folder.string() << "\n";
    return false;
  }
  clear();
  folder_ = folder.string() + "/";
  return true;
}

void LogManager::LoadStoredLogs(const std::string& folder, bool ofConnectedUnit) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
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
    if (const std::string damage = log->Damage(); !damage.empty()) {
      log.reset();  // nothing was set, so nothing is written back
      const std::string aside = SetAside(path, damage);
      RaiseUserMessage(kSetAsideMessageMs,
                       "Damaged log file set aside: " +
                           fs::path(aside.empty() ? path : aside).filename().string());
      continue;
    }
    if (ofConnectedUnit) {
      log->Ignore().Set(1);
      log->LogFileName().Set(path.c_str());
    } else if (log->LogStatus().Get() == LogStatusValue::kHeaderOnly) {
      // A download under way in another process, or one that was cut: not a track yet, and
      // the next connection of its unit deals with it.
      continue;
    } else if (log->LogFileName().Text() != path) {
      // A library moved as a whole: exports and previews must find the files where they are.
      log->LogFileName().Set(path.c_str());
    }
    const time_type start = log->StartTime().Get();
    logMap_.emplace(start, std::move(log));
  }
}

// A log whose download never finished goes with its file: its placeholder samples are no
// track, and it is downloaded again at the next connection. Every other log is saved.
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
  std::string headerOnlyFile;
  if (log->LogStatus().Get() == LogStatusValue::kHeaderOnly) {
    headerOnlyFile = log->FilePath();
    log->Discard();
  }
  logMap_.erase(entry);  // saves the log unless discarded
  if (!headerOnlyFile.empty()) {
    RemoveIfHeaderOnly(headerOnlyFile);
  }
}

void LogManager::Purge(bool tellGrid) {
  for (auto it = logMap_.begin(); it != logMap_.end();) {
    auto next = std::next(it);
    if (it->second->LogStatus().Get() == LogStatusValue::kHeaderOnly) {
      Destroy(it, tellGrid);
    }
    it = next;
  }
}

void LogManager::clear() {
  ForgetUnitContent();
  if (!showsStored_) {
    DropLogs();
  }
}

void LogManager::ForgetUnitContent() {
  contentRead_ = false;
  deviceLogCount_ = 0;
  outstanding_ = 0;
  priorityLog_ = nullptr;
  timesPending_ = 0;
}

void LogManager::DropLogs() {
  while (!logMap_.empty()) {
    Destroy(logMap_.begin());
  }
  deviceIndex_.clear();
  timesIndex_.clear();
}

// ---- stored logs without the unit -------------------------------------------------------------

void LogManager::KeepStoredLogsInView(std::optional<LastUnitMemory> memory) {
  lastUnit_ = std::move(memory);
  if (!lastUnit_ && showsStored_) {
    showsStored_ = false;
    DropLogs();
  }
}

std::vector<std::string> LogManager::StoredUnits() const {
  std::vector<std::string> units;
  std::error_code ec;
  for (fs::directory_iterator it(root_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code typeError;
    if (name.size() > kUnitFolderPrefix.size() && name.starts_with(kUnitFolderPrefix) &&
        it->is_directory(typeError)) {
      units.push_back(name.substr(kUnitFolderPrefix.size()));
    }
  }
  std::sort(units.begin(), units.end());
  return units;
}

// The remembered serial is a text from the settings file: it names a unit only when one of
// the folders that are there has its name, so it never leads outside the root folder.
std::string LogManager::UnitToShow() const {
  const std::vector<std::string> units = StoredUnits();
  const std::string remembered = lastUnit_ ? lastUnit_->read() : std::string();
  if (std::find(units.begin(), units.end(), remembered) != units.end()) {
    return remembered;
  }
  std::string latest;
  fs::file_time_type latestTime = fs::file_time_type::min();
  for (const std::string& serial : units) {
    std::error_code ec;
    const fs::file_time_type changed = fs::last_write_time(UnitFolder(root_, serial), ec);
    if (!ec && (latest.empty() || changed > latestTime)) {
      latest = serial;
      latestTime = changed;
    }
  }
  return latest;
}

bool LogManager::ShowStoredLogs(const std::string& serial) {
  const std::vector<std::string> units = StoredUnits();
  const bool known = std::find(units.begin(), units.end(), serial) != units.end();
  if (!lastUnit_ || unitConnected_ || (!serial.empty() && !known)) {
    return false;
  }
  ForgetUnitContent();
  folder_.clear();  // no unit's headers may add to these logs
  DropLogs();
  showsStored_ = true;
  if (!serial.empty()) {
    LoadStoredLogs(UnitFolder(root_, serial).string() + "/", false);
  }
  Raise<ev_StoredLogsShown>(serial, static_cast<int>(logMap_.size()), units);
  Raise<ev_PopulateGrid>(Logs());
  return true;
}

void LogManager::ShowLastUnitsLogs() {
  unitConnected_ = false;
  if (lastUnit_ && !showsStored_) {
    ShowStoredLogs(UnitToShow());
  }
}

void LogManager::OnLookForDevices(const ev_LookForDevices::EventType&) {
  ShowLastUnitsLogs();
}

// Heard after the application manager, which has already dropped the unit's logs when it
// searches again; a unit whose logs were all stored keeps them until here.
void LogManager::OnDeviceLost(const ev_DeviceLostEvent&) {
  ShowLastUnitsLogs();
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
  // The file holds no samples until they are downloaded: a placeholder on the disk never
  // looks like a stored track. The count stays in memory for the download.
  VERIFY(log->Save());
  const int points =
      header.PointCount >= 0 && header.PointCount <= kMaximumPoints ? header.PointCount : 0;
  log->Samples().Set(std::vector<OutdoorSampleData>(static_cast<std::size_t>(points)));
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
  AnnounceReadyIfDone();  // when none could be asked for
}

void LogManager::RaiseDownload(OutdoorLog* log) {
  const auto index = deviceIndex_.find(log);
  if (index == deviceIndex_.end()) {
    return;  // already requested
  }
  const int deviceIndex = index->second;
  deviceIndex_.erase(index);
  ++outstanding_;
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
  outstanding_ = std::max(outstanding_ - 1, 0);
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

// Ready once every log is stored, or once nothing more comes of this connection: a log that
// could not be saved (the user was told why) stays header-only and is fetched next time.
void LogManager::AnnounceReadyIfDone() {
  if (!AllDownloaded() && !(contentRead_ && outstanding_ == 0)) {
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
