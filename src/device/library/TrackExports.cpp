// SPDX-License-Identifier: LGPL-3.0-or-later
// Exports of the logs: count, headers and points.
#include <string>
#include <vector>

#include "device/commands/TrackHeader.h"
#include "device/commands/TrackPoints.h"
#include "device/library/ExportCall.h"
#include "device/r7.h"

namespace {

// What the unit knows about one log before its points are read.
struct LoadedTrack {
  // Raw header bytes as the unit stores them; the log id at kLogIdOffset and the memory-point
  // marker at kMemPointMarkerOffset are read from it later.
  R7Track::LogHeader Header{};
  R7Track::LogInfo Info;
};

// Track numbers count from 1, so the valid range is 1 to kMaxLogs inclusive; 0 and negatives fall
// out here before any device access.
bool ValidTrackNumber(int track) {
  return track >= 1 && track <= R7Memory::kMaxLogs;
}

int RejectTrackNumber(TExportCall& call, const char* function, int track) {
  return call.Reject("Error %s: Parameter [tracknr=%d] outside 1 to %d", function, track,
                     R7Memory::kMaxLogs);
}

// Index table, header and item summary of log `track`; a failure is traced in the words of
// `function` and closes the port.
int LoadTrack(TExportCall& call, const char* function, int track, LoadedTrack& loaded) {
  R7Track::IndexTable table;
  if (call.Device().GetLogHeadersTable(table) != 0) {
    return call.Fail("Error GetTrackHeader: Failed to load track header index table from device");
  }
  // The index table maps a track number to a header slot, so track 1 reads table[0];
  // ValidTrackNumber must already have passed, since the index is used as given.
  const int slot = table[static_cast<std::size_t>(track - 1)];
  if (call.Device().GetLogHeader(slot, loaded.Header) != 0) {
    return call.Fail("Error %s: Failed to load track header from device", function);
  }
  // The item summary is fetched by the log id stored in the header, not by the slot, so the header
  // has to be loaded first.
  if (call.Device().GetLogInfo(loaded.Header[R7Track::kLogIdOffset], loaded.Info) != 0) {
    return call.Fail("Error %s: Failed to load track info from device", function);
  }
  return 0;
}

// The log's items in host order, then its memory points when it has any.
int DownloadItems(TExportCall& call, const LoadedTrack& track, std::vector<std::uint8_t>& items) {
  const int count = track.Info.ItemCount();
  // One zero-filled, fixed-size record per item: for 100 items the buffer holds 100 * kLogItemSize
  // bytes.
  items.assign(static_cast<std::size_t>(count) * R7Track::kLogItemSize, 0);
  const int logId = track.Header[R7Track::kLogIdOffset];
  if (call.Device().GetLogItems(logId, track.Info.FirstItem(), items.data(), count) != 0) {
    return call.Fail("Error GetTrackPoints: Failed to load track items from device");
  }
  TR7Device::MemPoints memPoints{};
  // The memory points are only asked for when the header's marker byte is nonzero; the && keeps
  // the device call from running otherwise.
  if (track.Header[R7Track::kMemPointMarkerOffset] != 0 &&
      call.Device().GetAllMempoints(memPoints) < 0) {
    return call.Fail(
        "Error GetTrackPoints: Failed to load track mempoints (for time sync) points from device");
  }
  return 0;
}

}  // namespace

extern "C" {

int GetTrackCount(void) {
  return RunExport("GetTrackCount", [] {
    TExportCall call;
    call.Trace("Call GetTrackCount: (no input parameters)");
    if (!call.InitConnection()) {
      return -1;
    }
    R7Track::IndexTable table;
    if (call.Device().GetLogHeadersTable(table) != 0) {
      return -1;
    }
    return R7Track::CountLogs(table);
  });
}

int GetTrackHeader(int track, r7_track_header* header) {
  return RunExport("GetTrackHeader", [track, header] {
    TExportCall call;
    call.Trace("Call GetTrackHeader: (tracknr=%d)", track);
    if (!ValidTrackNumber(track) || header == nullptr) {
      return RejectTrackNumber(call, "GetTrackHeader", track);
    }
    LoadedTrack loaded;
    if (!call.InitConnection() || LoadTrack(call, "GetTrackHeader", track, loaded) != 0) {
      return -1;
    }
    R7Track::FillTrackHeader(loaded.Header, loaded.Info, *header);
    call.Trace("GetTrackHeader Call OK: Return value = 0");
    return 0;
  });
}

int GetTrackPoints(int track, r7_track_point* points) {
  return RunExport("GetTrackPoints", [track, points] {
    TExportCall call;
    call.Trace("Call GetTrackPoints: (tracknr=%d)", track);
    if (!ValidTrackNumber(track)) {
      return RejectTrackNumber(call, "GetTrackPoints", track);
    }
    // Set before connecting and loading, so the library's callback receives progress reports from
    // the downloads that follow.
    call.Device().SetProgressCallback(call.Library().Callback());
    LoadedTrack loaded;
    std::vector<std::uint8_t> items;
    if (!call.InitConnection() || LoadTrack(call, "GetTrackPoints", track, loaded) != 0) {
      return -1;
    }
    const std::size_t count = loaded.Info.ItemCount();
    // A log with no items may be read into a null array, since nothing is written to it; otherwise
    // the caller must supply room for PointCount records.
    if (count > 0 && points == nullptr) {
      return call.Reject("Error GetTrackPoints: no room for the track points");
    }
    if (DownloadItems(call, loaded, items) != 0) {
      return -1;
    }
    // Settings are read through the exported GetSettings; only the UTC offset, kept in quarter
    // hours, is used, turned into hours for the points' Hour field.
    r7_settings settings{};
    if (GetSettings(&settings) != 0) {
      return call.Fail(
          "Error GetTrackPoints: Failed to load settings (for utc offset) from device");
    }
    R7Track::ItemsToTrackPoints(items.data(), count,
                                R7Track::UtcOffsetHours(settings.UtcOffsetQuarters), points);
    call.Trace("GetTrackPoints Call OK: Return value = 0");
    return 0;
  });
}

}  // extern "C"
