#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "core/events/Events.h"
#include "storage/OutdoorLog.h"
#include "toolkit/Events.h"
#include "toolkit/Singleton.h"

namespace Halvo::Outdoor {

// The local copy of every log of the connected unit: one container file per log in a folder
// of that unit. Matches the unit's log headers with the stored logs, creates a stored log for
// each new header, asks for the downloads, and deletes logs whose download never finished.
// Logs stored before point times were kept get their times from the unit afterwards.
// Runs on the window thread.
class LogManager : public SwToolkit::TSingleton<LogManager> {
 public:
  // A log's point count from a header beyond this is not believed (the unit's memory holds
  // far fewer); such a header gets no placeholder samples.
  static constexpr int kMaximumPoints = 1000000;

  LogManager();
  ~LogManager();

  // The folder that holds the units' folders; the program folder unless set otherwise.
  void SetRootFolder(const std::filesystem::path& root) { root_ = root; }
  const std::filesystem::path& RootFolder() const { return root_; }
  // The connected unit's folder; empty before a unit was found.
  const std::string& Folder() const { return folder_; }

  void SetPriorityLog(OutdoorLog* log) { priorityLog_ = log; }
  void clear();
  bool AllDownloaded() const;
  // Number of logs on the unit, from the last header notification.
  int DeviceLogCount() const { return deviceLogCount_; }
  // The stored logs by start time (not owned by the caller).
  LogMapType Logs() const;

  void OnDeviceFound(const ev_DeviceFound::EventType& event);
  void OnHeaderRead(const ev_DeviceLogHeaderReadEvent& event);
  void OnContentRead(const ev_DeviceContentReadEvent& event);
  void OnDownloadingFinished(const ev_DownloadingFinishedEvent& event);
  void OnLogTimesRead(const ev_LogTimesReadEvent& event);

  // "YYMMDDHHMMSS" of a start time.
  static std::string FileStem(const SwToolkit::time_type& start);
  // The display name of a log: regional short date and long time.
  static std::string DisplayName(const SwToolkit::time_type& start);

 private:
  using Map = std::multimap<SwToolkit::time_type, std::unique_ptr<OutdoorLog>>;

  bool OpenFolder(const std::string& serial);
  void LoadStoredLogs();
  void Purge(bool tellGrid = true);
  void Destroy(Map::iterator entry, bool tellGrid = true);
  OutdoorLog* FindMatch(const SwToolkit::time_type& key, const r7_track_header& header);
  void CreateLog(const SwToolkit::time_type& key, const r7_track_header& header, int index);
  std::string FreeFileName(const SwToolkit::time_type& start) const;
  void RequestDownloads();
  void RaiseDownload(OutdoorLog* log);
  void RequestTimes();
  void AnnounceReadyIfDone();

  SwToolkit::TValueEventObserverProxy<LogManager, ev_DeviceFound> foundObserver_;
  SwToolkit::TValueEventObserverProxy<LogManager, ev_DeviceLogHeaderReadEvent> headerObserver_;
  SwToolkit::TValueEventObserverProxy<LogManager, ev_DeviceContentReadEvent> contentObserver_;
  SwToolkit::TValueEventObserverProxy<LogManager, ev_DownloadingFinishedEvent> finishedObserver_;
  SwToolkit::TValueEventObserverProxy<LogManager, ev_LogTimesReadEvent> timesObserver_;

  std::filesystem::path root_;
  std::string folder_;
  Map logMap_;
  std::map<OutdoorLog*, int> deviceIndex_;
  // Logs of the unit stored without point times, by their index on the unit: their times
  // are read once every new log is downloaded, and the unit is ready when they are in.
  std::map<OutdoorLog*, int> timesIndex_;
  int timesPending_ = 0;
  OutdoorLog* priorityLog_ = nullptr;
  bool contentRead_ = false;
  int deviceLogCount_ = 0;
};

}  // namespace Halvo::Outdoor
