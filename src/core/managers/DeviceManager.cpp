// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/managers/DeviceManager.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string_view>
#include <thread>

#include "core/events/StringTable.h"
#include "core/preview/TrackPreview.h"
#include "platform/ProgramPaths.h"
#include "toolkit/Diagnostics.h"
#include "toolkit/FunctorMgr.h"

namespace Halvo::Outdoor {
namespace {

// Spaces the searches out: a unit or adapter that is just coming or going gets a moment
// before the ports are probed again.
constexpr std::chrono::milliseconds kPauseBeforeSearch{200};
// The model code of an R7: what the unit counts as until the library reports another.
constexpr int kR7Model = 93;
// Every model of the family is shown under one name.
constexpr std::string_view kDeviceName = "DEVICE";

std::filesystem::path LibraryBesideProgram() {
  return Platform::ProgramPaths::ForRunningProgram().DeviceLibrary();
}

}  // namespace

// Each posted or queued call carries its own arguments: one functor object per call. Once the
// window has closed nothing is posted: its results would reach no one.
template <class... A, class... V>
void DeviceManager::PostCall(void (DeviceManager::*method)(A...), V&&... values) {
  if (stopping_) {
    return;
  }
  SwToolkit::FunctorMgr::Instance().PostOwned(
      std::make_unique<SwToolkit::TMemberFunctor<DeviceManager, void, A...>>(
          this, method, std::forward<V>(values)...));
}

template <class... A, class... V>
void DeviceManager::Queue(void (DeviceManager::*method)(A...), V&&... values) {
  if (!worker_.Stopped()) {
    worker_.Queue(new SwToolkit::TMemberFunctor<DeviceManager, void, A...>(
        this, method, std::forward<V>(values)...));
  }
}

DeviceManager::DeviceManager() : DeviceManager(LibraryBesideProgram()) {}

DeviceManager::DeviceManager(const std::filesystem::path& libraryPath)
    : SwToolkit::TValueEventObserverProxy<DeviceManager, ev_LookForDevices>(
          this, &DeviceManager::OnLookForDevices),
      contentObserver_(this, &DeviceManager::OnGetDeviceContent),
      downloadObserver_(this, &DeviceManager::OnDownloadLog),
      timesObserver_(this, &DeviceManager::OnAddLogTimes),
      library_(libraryPath),
      points_(kMaxTrackPoints) {
  worker_.Resume();
  library_.SetCallBack(&callback_);
}

DeviceManager::~DeviceManager() {
  stopping_ = true;
  worker_.Stop();
  worker_.Join();
  library_.ClosePort();
}

// ---- window thread: events in --------------------------------------------------------------

void DeviceManager::OnLookForDevices(const ev_LookForDevices::EventType& event) {
  SwToolkit::FunctorMgr::Instance().ProcessMessages();
  std::this_thread::sleep_for(kPauseBeforeSearch);
  if (event->newSearch) {
    deviceFound_ = false;
    attempts_ = 0;
    failedConnections_ = 0;
    ++connection_;
  }
  Queue(&DeviceManager::Search);
}

void DeviceManager::OnGetDeviceContent(const ev_GetDeviceContent::EventType&) {
  Queue(&DeviceManager::ReadContent, connection_.load());
}

void DeviceManager::OnDownloadLog(const ev_DownloadLogEvent& event) {
  OutdoorLog* log = event->log;
  const std::string message = std::string(LoadStr(kStrDownloading)) + " " + log->LogName().Text();
  Queue(&DeviceManager::Download, message, event->index + 1,
        static_cast<int>(log->Samples().Get().size()), log, connection_.load());
}

void DeviceManager::OnAddLogTimes(const ev_AddLogTimesEvent& event) {
  OutdoorLog* log = event->log;
  const std::string message = std::string(LoadStr(kStrAddingTimes)) + " " + log->LogName().Text();
  Queue(&DeviceManager::ReadTimes, message, event->index + 1,
        static_cast<int>(log->Samples().Get().size()), log, connection_.load());
}

// ---- worker thread ----------------------------------------------------------------------

void DeviceManager::Search() {
  if (stopping_ || deviceFound_ || attempts_ >= kMaximumAttempts) {
    return;
  }
  const int port = library_.SearchOnPorts();
  if (stopping_) {
    return;
  }
  if (port <= 0) {
    if (!library_.Usable()) {
      if (!problemReported_) {
        problemReported_ = true;
        PostCall(&DeviceManager::ReportLibraryProblem, library_.Problem());
      }
      return;  // nothing can be searched with it: stay idle
    }
    FailAttempt(Loss::kNoAnswer);
    return;
  }
  int model = kR7Model;
  char serial[R7_SERIAL_SIZE] = {};
  if (library_.GetIdentification(&model, serial) == -1) {
    // Counted as a failed attempt: a unit that answers the search but never identifies itself
    // would otherwise be found and lost again without end.
    FailAttempt(Loss::kUnidentified);
    return;
  }
  serial[sizeof serial - 1] = '\0';  // whatever the library wrote, the text ends here
  attempts_ = 0;
  deviceFound_ = true;
  PostCall(&DeviceManager::RaiseDeviceFound, model, std::string(serial), std::string(kDeviceName));
}

void DeviceManager::FailAttempt(Loss loss) {
  const int attempts = ++attempts_;
  if (attempts < kMaximumAttempts) {
    PostProgress(attempts * 100 / kMaximumAttempts);
    PostCall(&DeviceManager::RaiseDeviceLost, loss);
  } else {
    PostCall(&DeviceManager::RaiseDeviceLost, loss);
    PostProgress(100);
  }
}

void DeviceManager::ReadContent(unsigned connection) {
  if (stopping_) {
    return;
  }
  const int count = library_.GetTrackCount();
  if (stopping_) {
    return;
  }
  if (count == -1) {
    PostCall(&DeviceManager::RaiseDeviceLost, Loss::kConnection);
    return;
  }
  // Sized from what the unit reports; shared with the window thread until its last header
  // notification has run.
  auto table = std::make_shared<std::vector<r7_track_header>>(count > 0 ? count : 0);
  for (int i = 0; i < count; ++i) {
    const int read = library_.GetTrackHeader(i + 1, &(*table)[i]);
    if (stopping_) {
      return;
    }
    if (read == -1) {
      PostProgress(0);
      PostCall(&DeviceManager::RaiseDeviceLost, Loss::kConnection);
      return;
    }
    PostCall(&DeviceManager::RaiseHeaderRead, i, count, HeaderTable(table), connection);
  }
  PostCall(&DeviceManager::RaiseContentRead, connection);
}

void DeviceManager::Download(std::string message, int logNumber, int pointCount, OutdoorLog* log,
                             unsigned connection) {
  if (auto points = ReadPoints(message, logNumber, pointCount, connection)) {
    PostCall(&DeviceManager::StoreDownloadedLog, std::move(*points), log, connection);
  }
}

void DeviceManager::ReadTimes(std::string message, int logNumber, int pointCount, OutdoorLog* log,
                              unsigned connection) {
  if (auto points = ReadPoints(message, logNumber, pointCount, connection)) {
    PostCall(&DeviceManager::AddTimes, std::move(*points), log, connection);
  }
}

std::optional<UnitPoints> DeviceManager::ReadPoints(const std::string& message, int logNumber,
                                                    int pointCount, unsigned connection) {
  if (stopping_ || !deviceFound_ || connection != connection_) {
    return std::nullopt;
  }
  PostCall(&DeviceManager::RaiseUserMessage, message);
  // A stored header may claim more points than the unit can hold; whatever the unit writes
  // fits the buffer, and points it did not write read as zero rather than an earlier log's.
  const auto count = std::min(static_cast<std::size_t>(std::max(pointCount, 0)), points_.size());
  std::fill_n(points_.begin(), count, r7_track_point{});
  if (library_.GetTrackPoints(logNumber, points_.data()) == -1) {
    PostCall(&DeviceManager::RaiseDeviceLost, Loss::kConnection);
    return std::nullopt;
  }
  if (stopping_) {
    return std::nullopt;  // the port may be closed: another call would search for the unit
  }
  // The offset is read right after the points, as the library itself read it for them.
  r7_settings settings{};
  if (library_.GetSettings(&settings) == -1) {
    PostCall(&DeviceManager::RaiseDeviceLost, Loss::kConnection);
    return std::nullopt;
  }
  return UnitPoints::Convert(points_.data(), count, settings.UtcOffsetQuarters);
}

void DeviceManager::OnLibraryProgress(int percent) {
  if (stopping_) {
    // The window has closed: closing the port makes the download's next batch fail at once,
    // so the program need not wait for the rest of the log.
    library_.ClosePort();
    return;
  }
  PostProgress(percent);
}

void DeviceManager::PostProgress(int percent) {
  PostCall(&DeviceManager::RaiseProgress, percent);
}

// ---- window thread: results in ------------------------------------------------------------

void DeviceManager::RaiseDeviceFound(int model, std::string serial, std::string name) {
  Raise<ev_DeviceFound>(model, serial, name);
}

void DeviceManager::RaiseHeaderRead(int index, int count, HeaderTable table, unsigned connection) {
  if (connection != connection_) {
    return;
  }
  if (count != 0) {
    Raise<ev_DownloadingProgress>((index + 1) * 100 / count);
  }
  Raise<ev_DeviceLogHeaderRead>(index, count, table->data());
}

void DeviceManager::RaiseContentRead(unsigned connection) {
  if (connection != connection_) {
    return;
  }
  Raise<ev_DownloadingProgress>(100);
  Raise<ev_DeviceContentRead>();
}

void DeviceManager::StoreDownloadedLog(UnitPoints points, OutdoorLog* log, unsigned connection) {
  if (connection != connection_) {
    return;  // the unit was lost since: the log may be gone, and will be fetched again
  }
  log->LogStatus().Set(LogStatusValue::kDownloaded);
  log->Samples().Set(points.samples);
  log->SampleTimes().Set(points.times);
  log->StartTimeUtc().Set(
      StartTimeUtc(log->StartTime().Get(), points.times, points.offsetQuarters));
  if (!log->Save()) {
    // Not stored is not downloaded: the log stays header-only, goes with the connection and
    // is fetched again once it can be saved.
    log->LogStatus().Set(LogStatusValue::kHeaderOnly);
    const std::string text = "The log " + log->LogName().Text() + " could not be stored in " +
                             log->FilePath() + ": " + log->SaveError() +
                             ". It is downloaded again at the next connection.";
    DebugTrace() << text << "\n";
    Raise<ev_UserAlert>(text);
    Raise<ev_DownloadingFinished>();
    return;
  }
  failedConnections_ = 0;  // the unit makes progress
  std::vector<GeoPosition> track;
  track.reserve(points.samples.size());
  for (const OutdoorSampleData& sample : points.samples) {
    track.push_back({sample.latitude, sample.longitude});
  }
  VERIFY(TrackPreview::Save(track, TrackPreview::PathFor(log->LogFileName().Text())));
  Raise<ev_DownloadingFinished>();
}

// The log was stored without times: they are added only when the unit still holds the very
// same points, and nothing else of the log changes (its exported state stays).
void DeviceManager::AddTimes(UnitPoints points, OutdoorLog* log, unsigned connection) {
  if (connection != connection_) {
    return;
  }
  const bool same = log->Samples().Get() == points.samples && !points.times.empty();
  if (same) {
    log->SampleTimes().Set(points.times);
    log->StartTimeUtc().Set(
        StartTimeUtc(log->StartTime().Get(), points.times, points.offsetQuarters));
    if (log->Save()) {
      failedConnections_ = 0;  // the unit makes progress
    } else {
      Raise<ev_UserAlert>("The times of the log " + log->LogName().Text() +
                          " could not be stored in " + log->FilePath() + ": " +
                          log->SaveError() + ". They are read again at the next connection.");
    }
  } else {
    DebugTrace() << "Times not added to " << log->LogFileName().Text()
                 << ": the unit's points differ from the stored ones\n";
  }
  Raise<ev_LogTimesRead>(log, same);
}

void DeviceManager::RaiseUserMessage(std::string text) {
  Outdoor::RaiseUserMessage(1000, text);
}

void DeviceManager::RaiseDeviceLost(Loss loss) {
  deviceFound_ = false;
  ++connection_;
  // The last attempt tells why the search gave up: a unit that was unplugged after it failed
  // to identify itself is simply not found.
  SearchFailure failure =
      loss == Loss::kUnidentified ? SearchFailure::kUnidentified : SearchFailure::kNoAnswer;
  if (loss == Loss::kConnection && ++failedConnections_ >= kMaximumFailedConnections) {
    // Given up as after the last failed search: nothing queued searches again, and the
    // application manager does not start another search.
    attempts_ = kMaximumAttempts;
    failure = SearchFailure::kKeepsFailing;
  }
  Raise<ev_DeviceLost>(attempts_.load(), kMaximumAttempts, failure);
}

void DeviceManager::RaiseProgress(int percent) {
  Raise<ev_DownloadingProgress>(percent);
}

void DeviceManager::ReportLibraryProblem(std::string problem) {
  Raise<ev_DeviceLibraryUnusable>(std::move(problem));
}

}  // namespace Halvo::Outdoor
