// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/events/Events.h"
#include "storage/OutdoorLog.h"
#include "toolkit/Events.h"
#include "toolkit/Singleton.h"

namespace Halvo::Outdoor {

// The local copy of every log of the connected unit: one container file per log in a folder
// of that unit. Matches the unit's log headers with the stored logs, creates a stored log for
// each new header, asks for the downloads, and deletes logs whose download never finished.
// Logs stored before point times were kept get their times from the unit afterwards.
// When asked to (the program does, the command line does not), it also keeps the stored logs
// of one unit in view while no unit is connected, so that they can be exported without it.
// Runs on the window thread.
class LogManager : public SwToolkit::TSingleton<LogManager> {
 public:
  // A log's point count from a header beyond this is not believed (the unit's memory holds
  // far fewer); such a header gets no placeholder samples.
  static constexpr int kMaximumPoints = 1000000;
  // How long the status line names a damaged log file that was set aside.
  static constexpr int kSetAsideMessageMs = 3000;
  // Each unit's logs live in the folder "DEVICE<serial>" under the root folder: stored
  // libraries of every version, and every program that reads them, go by that name.
  static constexpr std::string_view kUnitFolderPrefix = "DEVICE";
  static std::filesystem::path UnitFolder(const std::filesystem::path& root,
                                          const std::string& serial);

  LogManager();
  ~LogManager();

  // The folder that holds the units' folders; the program folder unless set otherwise.
  void SetRootFolder(const std::filesystem::path& root) { root_ = root; }
  const std::filesystem::path& RootFolder() const { return root_; }
  // The connected unit's folder; empty before a unit was found.
  const std::string& Folder() const { return folder_; }

  void SetPriorityLog(OutdoorLog* log) { priorityLog_ = log; }
  // Drops the logs of the previous unit. Stored logs shown without a unit are no unit's
  // content: they stay until a unit is found or another unit's logs are chosen.
  void clear();
  bool AllDownloaded() const;
  // Number of logs on the unit, from the last header notification.
  int DeviceLogCount() const { return deviceLogCount_; }
  // The stored logs by start time (not owned by the caller).
  LogMapType Logs() const;

  // ---- stored logs without the unit --------------------------------------------------------
  // Where the last unit connected is remembered between runs (the program's settings).
  struct LastUnitMemory {
    std::function<std::string()> read;
    std::function<void(const std::string& serial)> write;
  };
  // With a memory: from now on, whenever no unit is connected (a search, a loss), the stored
  // logs of the last unit connected are loaded and shown (ev_StoredLogsShown, then
  // ev_PopulateGrid); when that unit has no folder, those of the unit whose folder changed
  // last. Nothing is written to them unless the user acts on one (an export). Without a
  // memory: off, and stored logs shown are dropped.
  void KeepStoredLogsInView(std::optional<LastUnitMemory> memory);
  // Serials of the units that have a folder under the root folder, in order.
  std::vector<std::string> StoredUnits() const;
  // Shows the stored logs of one of the StoredUnits(). False, with nothing changed, while a
  // unit is connected, while stored logs are not kept in view, or for a unit without a folder.
  bool ShowStoredLogs(const std::string& serial);
  // Whether the logs held are a unit's stored ones shown without it.
  bool ShowsStoredLogs() const { return showsStored_; }

  void OnDeviceFound(const ev_DeviceFound::EventType& event);
  void OnHeaderRead(const ev_DeviceLogHeaderReadEvent& event);
  void OnContentRead(const ev_DeviceContentReadEvent& event);
  void OnDownloadingFinished(const ev_DownloadingFinishedEvent& event);
  void OnLogTimesRead(const ev_LogTimesReadEvent& event);
  void OnLookForDevices(const ev_LookForDevices::EventType& event);
  void OnDeviceLost(const ev_DeviceLostEvent& event);

  // "YYMMDDHHMMSS" of a start time.
  static std::string FileStem(const SwToolkit::time_type& start);
  // The display name of a log: regional short date and long time.
  static std::string DisplayName(const SwToolkit::time_type& start);

 private:
  using Map = std::multimap<SwToolkit::time_type, std::unique_ptr<OutdoorLog>>;

  bool OpenFolder(const std::string& serial);
  // Loads the ".dat" files of the folder that are not loaded yet; an unreadable one is set
  // aside. For the connected unit every log starts as not seen on it; shown without a unit,
  // only downloaded logs are taken, and as they are.
  void LoadStoredLogs(const std::string& folder, bool ofConnectedUnit);
  void ShowLastUnitsLogs();
  std::string UnitToShow() const;
  void ForgetUnitContent();
  void DropLogs();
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
  SwToolkit::TValueEventObserverProxy<LogManager, ev_LookForDevices> lookObserver_;
  SwToolkit::TValueEventObserverProxy<LogManager, ev_DeviceLostEvent> lostObserver_;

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
  int outstanding_ = 0;  // downloads asked for and not finished
  std::optional<LastUnitMemory> lastUnit_;
  // From "device found" to the next search or loss.
  bool unitConnected_ = false;
  bool showsStored_ = false;
};

}  // namespace Halvo::Outdoor
