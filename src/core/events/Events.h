// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The vocabulary in which the program's managers talk to each other. Every event is a
// TValueEvent, published to its observers at once, on the window thread; call sites raise
// one with Raise<ev_DeviceLost>(attempts, maximum) or Raise<ev_LookForDevices>(true).
// Raising classes build their payload (which may raise events of its own first), then publish.

#include <map>
#include <string>
#include <vector>

#include "storage/TimeType.h"
#include "toolkit/Events.h"

struct r7_track_header;

namespace Halvo::Outdoor {

class OutdoorLog;
using SwToolkit::NullType;
using SwToolkit::Raise;
using SwToolkit::time_type;
using SwToolkit::TValueEvent;

// Base of the raising classes: holds the published event.
template <class Payload>
class TRaisedEvent {
 public:
  using EventType = TValueEvent<Payload, NullType>;
  template <class... A>
  explicit TRaisedEvent(A&&... args) : event_(Payload(std::forward<A>(args)...)) {}
  const Payload& Value() const { return event_.Value(); }

 private:
  EventType event_;
};

// --- plain events -------------------------------------------------------------------------

struct ev_UserMessage {
  static constexpr int kTextSize = 1024;
  int time = 0;  // display time in milliseconds
  char text[kTextSize] = {};
};
using ev_UserMessageEvent = TValueEvent<ev_UserMessage, NullType>;
// Raises ev_UserMessage; a text longer than the field is cut.
void RaiseUserMessage(int milliseconds, const std::string& text);

struct ev_DownloadingProgress {
  int percent = 0;
};
using ev_DownloadingProgressEvent = TValueEvent<ev_DownloadingProgress, NullType>;

struct ev_DeviceLogHeaderRead {
  int index = 0;                           // 0-based
  int count = 0;                           // number of logs on the device
  const r7_track_header* table = nullptr;  // entry `index` is meant
};
using ev_DeviceLogHeaderReadEvent = TValueEvent<ev_DeviceLogHeaderRead, NullType>;

struct ev_DeviceContentRead {};
using ev_DeviceContentReadEvent = TValueEvent<ev_DeviceContentRead, NullType>;

struct ev_DownloadLog {
  OutdoorLog* log = nullptr;
  int index = 0;  // 0-based index of the log on the device
};
using ev_DownloadLogEvent = TValueEvent<ev_DownloadLog, NullType>;

// A stored log that has no point times is on the unit: read its points once more and add
// their times (LogManager asks, DeviceManager reads, after every new log is downloaded).
struct ev_AddLogTimes {
  OutdoorLog* log = nullptr;
  int index = 0;  // 0-based index of the log on the device
};
using ev_AddLogTimesEvent = TValueEvent<ev_AddLogTimes, NullType>;

// The times of a log were read again: added, or not (the unit's points differ from the
// stored ones, or their times could not be read).
struct ev_LogTimesRead {
  OutdoorLog* log = nullptr;
  bool added = false;
};
using ev_LogTimesReadEvent = TValueEvent<ev_LogTimesRead, NullType>;

struct ev_DownloadingFinished {
  ev_DownloadingFinished();  // raises progress 0 first
};
using ev_DownloadingFinishedEvent = TValueEvent<ev_DownloadingFinished, NullType>;

// Why a search gave up (attempts reached maximum) when it was not for want of an answer.
enum class SearchFailure {
  kNoAnswer,      // no unit answered on any port tried
  kUnidentified,  // a unit answered, but its serial number or model could not be read
  kKeepsFailing,  // the unit was found, but lost again and again before a log was stored
};

struct ev_DeviceLost {
  int attempts = 0;  // failed search attempts so far
  int maximum = 0;
  SearchFailure failure = SearchFailure::kNoAnswer;
};
using ev_DeviceLostEvent = TValueEvent<ev_DeviceLost, NullType>;

struct ev_DeviceReady {};
using ev_DeviceReadyEvent = TValueEvent<ev_DeviceReady, NullType>;

// A failure the user must act on (an export that could not be written or stored), with its
// reason: shown where the user sees it at once, whatever the window shows at the time.
struct ev_UserAlert {
  std::string text;
};
using ev_UserAlertEvent = TValueEvent<ev_UserAlert, NullType>;

// The device library is missing or cannot serve the program: no search can succeed while
// the program runs. The problem is in words for the user.
struct ev_DeviceLibraryUnusable {
  std::string problem;
};
using ev_DeviceLibraryUnusableEvent = TValueEvent<ev_DeviceLibraryUnusable, NullType>;

// While no unit is connected, the grid shows the stored logs of one unit: the last one
// connected, or the one the user chose. Raised just before those logs are put in the grid.
struct ev_StoredLogsShown {
  std::string serial;              // whose logs are shown; empty when no unit has a folder
  int count = 0;                   // its downloaded logs
  std::vector<std::string> units;  // every unit with a folder, in order, for a choice
};
using ev_StoredLogsShownEvent = TValueEvent<ev_StoredLogsShown, NullType>;

// Raised by nothing in this program; kept because GUIManager's fixed observers include it.
struct ClearUserMessagesData {};
using ev_ClearUserMessages = TValueEvent<ClearUserMessagesData, NullType>;

// --- raising classes ----------------------------------------------------------------------

struct DevLookData {
  explicit DevLookData(bool newSearch);  // new search: progress 0; always "Searching for device."
  bool newSearch;
};
class ev_LookForDevices : public TRaisedEvent<DevLookData> {
 public:
  explicit ev_LookForDevices(bool newSearch) : TRaisedEvent(newSearch) {}
};

struct DevFoundData {
  // Raises the "%s device found." message. The user-interface manager observes
  // ev_DeviceFound itself (it is created first, so it sees the event before the others).
  DevFoundData(int model, std::string serial, std::string name);
  int model;
  std::string serial;
  std::string name;
};
class ev_DeviceFound : public TRaisedEvent<DevFoundData> {
 public:
  ev_DeviceFound(int model, const std::string& serial, const std::string& name)
      : TRaisedEvent(model, serial, name) {}
};

struct DevContData {
  DevContData();  // raises "Downloading log list." for 1 ms
};
class ev_GetDeviceContent : public TRaisedEvent<DevContData> {
 public:
  ev_GetDeviceContent() : TRaisedEvent() {}
};

using LogMapType = std::multimap<time_type, OutdoorLog*>;

struct PopulateGridData {
  LogMapType logs;  // by start time
};
class ev_PopulateGrid : public TRaisedEvent<PopulateGridData> {
 public:
  explicit ev_PopulateGrid(LogMapType logs) : TRaisedEvent(PopulateGridData{std::move(logs)}) {}
};

struct RemoveFromGridData {
  OutdoorLog* log;
};
class ev_RemoveFromGrid : public TRaisedEvent<RemoveFromGridData> {
 public:
  explicit ev_RemoveFromGrid(OutdoorLog* log) : TRaisedEvent(RemoveFromGridData{log}) {}
};

struct SendGoogleData {
  OutdoorLog* log;
};
class ev_SendToGoogle : public TRaisedEvent<SendGoogleData> {
 public:
  explicit ev_SendToGoogle(OutdoorLog* log) : TRaisedEvent(SendGoogleData{log}) {}
};

}  // namespace Halvo::Outdoor
