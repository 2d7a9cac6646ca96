// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/events/Events.h"
#include "core/managers/DeviceLibrary.h"
#include "core/managers/UnitPoints.h"
#include "storage/OutdoorLog.h"
#include "toolkit/Events.h"
#include "toolkit/Functors.h"
#include "toolkit/Os.h"
#include "toolkit/Singleton.h"

namespace Halvo::Outdoor {

// The program's only user of the device library. Every library call runs on the manager's
// worker thread, because the calls block for seconds; every result travels back to the
// window thread through FunctorMgr and only there becomes an event.
class DeviceManager : public SwToolkit::TSingleton<DeviceManager>,
                      public SwToolkit::TValueEventObserverProxy<DeviceManager, ev_LookForDevices> {
 public:
  static constexpr int kMaximumAttempts = 10;
  // A unit that is found and then lost this many times in a row without a single log stored
  // in between is failing (a damaged line or unit), not loose: every round costs a search
  // and a reading of its log list, so searching on would keep the user waiting without end.
  // Three tolerates a cable that slips twice; a new search (Connect, a new port) starts over.
  static constexpr int kMaximumFailedConnections = 3;
  // The most points GetTrackPoints can write: the count may change between the list and the
  // download, so the buffer is never sized from a count read earlier.
  static constexpr std::size_t kMaxTrackPoints = R7_MAX_TRACK_POINTS;
  using HeaderTable = std::shared_ptr<const std::vector<r7_track_header>>;

  // Loads the library from the folder of the running program.
  DeviceManager();
  explicit DeviceManager(const std::filesystem::path& libraryPath);
  ~DeviceManager();

  // Called when the main window closes: queued work does nothing, the running library call
  // is the last one (a download is cut at its next batch), and nothing is posted after it.
  void SetStopping() { stopping_ = true; }
  // Whether the worker has nothing queued (for tests and the command line).
  bool Idle() { return worker_.Idle(); }

  void OnLookForDevices(const ev_LookForDevices::EventType& event);
  void OnGetDeviceContent(const ev_GetDeviceContent::EventType& event);
  void OnDownloadLog(const ev_DownloadLogEvent& event);
  void OnAddLogTimes(const ev_AddLogTimesEvent& event);

  // Posts a progress value to the window thread (worker thread).
  void PostProgress(int percent);

  // One track point as a stored sample.
  static OutdoorSampleData ToSample(const r7_track_point& point) {
    return Outdoor::ToSample(point);
  }

 private:
  // Worker thread.
  void Search();
  void ReadContent(unsigned connection);
  void Download(std::string message, int logNumber, int pointCount, OutdoorLog* log,
                unsigned connection);
  void ReadTimes(std::string message, int logNumber, int pointCount, OutdoorLog* log,
                 unsigned connection);
  // Reads the log's points and the unit's UTC offset for the current connection; none when
  // the read no longer belongs to it, or (after posting the loss of the unit) when a read fails.
  std::optional<UnitPoints> ReadPoints(const std::string& message, int logNumber, int pointCount,
                                       unsigned connection);
  // The library's progress callback, on the worker thread inside GetTrackPoints.
  void OnLibraryProgress(int percent);

  // Window thread, run through FunctorMgr.
  void RaiseDeviceFound(int model, std::string serial, std::string name);
  void RaiseHeaderRead(int index, int count, HeaderTable table, unsigned connection);
  void RaiseContentRead(unsigned connection);
  void StoreDownloadedLog(UnitPoints points, OutdoorLog* log, unsigned connection);
  void AddTimes(UnitPoints points, OutdoorLog* log, unsigned connection);
  void RaiseUserMessage(std::string text);
  // What ended the connection or the search attempt.
  enum class Loss { kNoAnswer, kUnidentified, kConnection };
  void RaiseDeviceLost(Loss loss);
  // Worker: a search attempt that reached no usable unit.
  void FailAttempt(Loss loss);
  void RaiseProgress(int percent);
  void ReportLibraryProblem(std::string problem);

  template <class... A, class... V>
  void PostCall(void (DeviceManager::*method)(A...), V&&... values);
  template <class... A, class... V>
  void Queue(void (DeviceManager::*method)(A...), V&&... values);

  SwToolkit::TValueEventObserverProxy<DeviceManager, ev_GetDeviceContent> contentObserver_;
  SwToolkit::TValueEventObserverProxy<DeviceManager, ev_DownloadLogEvent> downloadObserver_;
  SwToolkit::TValueEventObserverProxy<DeviceManager, ev_AddLogTimesEvent> timesObserver_;
  // The library's progress object; declared before the library, which keeps its address.
  SwToolkit::TCallback<DeviceManager> callback_{*this, &DeviceManager::OnLibraryProgress};
  DeviceLibrary library_;
  std::atomic<bool> deviceFound_{false};
  std::atomic<bool> stopping_{false};
  std::atomic<int> attempts_{0};
  // Counts connections: results that belong to an earlier one are dropped, since the logs
  // they point at may be gone by the time they arrive.
  std::atomic<unsigned> connection_{0};
  bool problemReported_ = false;        // worker thread only
  int failedConnections_ = 0;           // window thread only: lost in a row, nothing stored
  std::vector<r7_track_point> points_;  // worker thread only: kMaxTrackPoints entries
  Os::FunctorThread<40> worker_;
};

}  // namespace Halvo::Outdoor
