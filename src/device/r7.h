// SPDX-License-Identifier: LGPL-3.0-or-later
// Public interface of libr7, the device library for R7-family wrist units: search the serial
// ports for the unit, identify it, read its logs (tracks), routes and settings, write and
// delete routes.
//
// Using it: link with `pkg-config --cflags --libs r7` (the libr7-dev package installs this
// header, libr7.so and r7.pc), or load the library at run time by its SONAME,
// dlopen("libr7.so.1"), and look each function up by name, as Trailmill does.
//
// Common rules:
// - Results: 0 success, -1 failure, unless a function says otherwise. Nothing else reports
//   an error; the call trace (below) says what failed.
// - Track and route numbers count from 1.
// - Records are packed little-endian; "int" is a signed 32-bit value. Every buffer belongs to
//   the caller, who sizes it with the constants and counts given here.
// - One port per process. The first call that needs the unit while no port is open runs the
//   search of SearchOnPorts and opens the port where the unit answers; the port stays open
//   after a success. Most failures close it (each function says), so that the next call
//   searches again. ClosePort closes it; unloading the library closes it too.
// - Threads: the functions are not reentrant. Call them from one thread at a time (one
//   thread for all of them is simplest); the progress callback runs on that thread.
// - Call trace: each call appends its lines to "r7debug.log" in the host program's folder, and
//   only if that file already exists; the library never creates it.
#ifndef R7_H
#define R7_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define R7_EXPORT __attribute__((visibility("default")))
#else
#define R7_EXPORT
#endif

// Buffer sizes.
// Bytes for the serial-number text of GetIdentification, its terminating zero included. The
// text is at most 12 characters (eight digits from today's units).
#define R7_SERIAL_SIZE 20
// Bytes of the name in a route header or a route point, its terminating zero included.
#define R7_NAME_SIZE 20
// The most logs a unit holds: track numbers run from 1 to R7_MAX_TRACKS.
#define R7_MAX_TRACKS 25
// The most points of one log (PointCount never exceeds it): an array of this many
// r7_track_point records serves any GetTrackPoints call.
#define R7_MAX_TRACK_POINTS 65535
// The most routes a unit holds.
#define R7_MAX_ROUTES 100
// The most waypoints of one route: an array of this many r7_route_point records serves any
// GetRoutePoints call, and PutRoute takes no more.
#define R7_MAX_ROUTE_WAYPOINTS 50

#pragma pack(push, 1)

// One log (track) as the unit lists it. Fields without a comment are passed on from the unit's
// log header as they are; they stay because the layout is the library's binary interface.
typedef struct r7_track_header {
  int32_t Year;  // full year
  int32_t Month;
  int32_t Day;
  int32_t Hour;
  int32_t Minute;
  int32_t Second;
  int32_t PointCount;  // track points of the log: size the array given to GetTrackPoints
  int32_t LogByte7;
  int32_t LogWord8;   // ascent
  int32_t LogWord10;  // descent
  int32_t LogWord12;
  int32_t LogLong14;   // duration
  int32_t LogShort18;  // maximum altitude
  int32_t LogShort20;  // minimum altitude
  int32_t MemPointCount;
  int32_t LogShort25;  // average speed
  uint16_t LogWord27;  // maximum speed
  uint32_t LogLong29;  // distance
} r7_track_header;

// One point of a log.
typedef struct r7_track_point {
  int32_t Year;
  int32_t Month;
  int32_t Day;
  int32_t Hour;  // with the unit's UTC offset applied
  int32_t Minute;
  int32_t Second;
  int32_t Latitude;   // 1e-7 degree
  int32_t Longitude;  // 1e-7 degree
  int32_t ItemShort18;
  int32_t ItemShort22;
  uint16_t ItemWord24;
} r7_track_point;

// The unit's settings: one byte of its memory each, sign-extended. Addresses in order:
// 6, 78, 7, 73, 74, 75, 76, 8, 9, 10, 11, 13, 14, 15, 16.
typedef struct r7_settings {
  int32_t Setting6;
  int32_t UtcOffsetQuarters;  // time-zone offset in quarter hours
  int32_t Setting7;
  int32_t Setting73;
  int32_t Setting74;
  int32_t Setting75;
  int32_t Setting76;
  int32_t Setting8;
  int32_t Setting9;
  int32_t Setting10;
  int32_t Setting11;
  int32_t Setting13;
  int32_t Setting14;
  int32_t Setting15;
  int32_t Setting16;
} r7_settings;

// A route as GetRouteHeader reads it and PutRoute writes it.
typedef struct r7_route_header {
  char Name[R7_NAME_SIZE];  // zero-terminated, at most 19 characters
  int32_t WaypointCount;    // number of waypoints
  int32_t InfoWord12;       // filled by GetRouteHeader; not used by PutRoute
} r7_route_header;

// One waypoint of a route.
typedef struct r7_route_point {
  char Name[R7_NAME_SIZE];  // zero-terminated
  int32_t Latitude;
  int32_t Longitude;
  int32_t
      Value;  // signed 16-bit value of the waypoint, sign-extended; PutRoute uses the low 16 bits
} r7_route_point;

#pragma pack(pop)

#ifdef __cplusplus
}  // extern "C"

// Progress callback object (see SetCallBack): its first (and only) virtual function takes the
// percentage, 0 to 100. Host and library are built with the same C++ ABI, so the vtable layout
// matches; from C, pass null.
class r7_progress_callback {
 public:
  virtual void operator()(int percent) = 0;

 protected:
  ~r7_progress_callback() = default;
};

extern "C" {
#else
typedef struct r7_progress_callback r7_progress_callback;
#endif

// --- Session -------------------------------------------------------------------------------

// Finds the unit: first on the open port, if it still answers there (no scan), otherwise on
// the port forced in the settings file, or the last good port and then every present port.
// Opens that port and leaves it open.
// Returns the port number (as in "COM<n>"), or -1 when no port answers; the port is then
// closed.
R7_EXPORT int SearchOnPorts(void);

// Tries one port only: opens port number `port` with the unit's line settings and asks the
// unit for one byte.
// Returns 0 when the unit answers there (the port stays open), otherwise -1 and the port is
// closed.
R7_EXPORT int SearchOnPort(int port);

// Closes the port, if one is open. The next call that needs the unit searches again.
// Returns 0, always.
R7_EXPORT int ClosePort(void);

// Reads the unit's model code into *model and its serial number, as zero-terminated text,
// into `serial`, which must have room for R7_SERIAL_SIZE bytes. Searches first if no port is
// open.
// Returns 0 on success; -1 when a pointer is null (port left as it is), when no unit is found,
// or when a read fails (port closed). Nothing is written on failure.
R7_EXPORT int GetIdentification(int* model, char* serial);

// Reads the unit's settings into *settings. Searches first if no port is open.
// Returns 0 on success; -1 when `settings` is null (port left as it is), when no unit is
// found, or when a read fails (port closed).
R7_EXPORT int GetSettings(r7_settings* settings);

// Registers the object whose operator() GetTrackPoints calls with the download's progress in
// percent, on the calling thread; null turns progress reports off. The object stays the
// caller's and must outlive every download. Touches no port and writes no trace.
// Returns 0, always.
R7_EXPORT int SetCallBack(r7_progress_callback* callback);

// Reads the version of the file at `path` into *major, *minor and *release: for a shared
// object the numbers of its real name (libr7.so.1 links to libr7.so.1.<minor>.<release>),
// otherwise the version of the installed package that owns the file; a file without a version
// gives 0, 0, 0. Null pointers are skipped. Touches no port.
// Returns 0, always.
R7_EXPORT int GetLibVersion(const char* path, int* major, int* minor, int* release);

// --- Logs ----------------------------------------------------------------------------------

// Counts the logs on the unit. Searches first if no port is open.
// Returns the number of logs, 0 to R7_MAX_TRACKS; -1 when no unit is found or the log table
// cannot be read (a failed read leaves the port open).
R7_EXPORT int GetTrackCount(void);

// Reads the header of log `track` (1 to R7_MAX_TRACKS) into *header. A number above
// GetTrackCount but within R7_MAX_TRACKS reads an unused table entry: the header of the
// unit's first slot. Searches first if no port is open.
// Returns 0 on success; -1 when `track` is out of range or `header` is null (port left as it
// is), when no unit is found, or when a read fails (port closed).
R7_EXPORT int GetTrackHeader(int track, r7_track_header* header);

// Downloads the points of log `track` (1 to R7_MAX_TRACKS) into `points`, an array of at
// least the header's PointCount records (at most R7_MAX_TRACK_POINTS); null only for a log
// without points. Reports progress through the SetCallBack object and reads the settings
// through GetSettings for the unit's UTC offset. Searches first if no port is open. A long
// log takes a while: the call returns when every point is read.
// Returns 0 on success; -1 when `track` is out of range or `points` is null for a log with
// points (port left as it is), when no unit is found, or when a read fails (port closed).
R7_EXPORT int GetTrackPoints(int track, r7_track_point* points);

// --- Routes --------------------------------------------------------------------------------

// Counts the routes on the unit. Searches first if no port is open.
// Returns the number of routes, 0 to R7_MAX_ROUTES; -1 when no unit is found or the route
// list cannot be read (port closed).
R7_EXPORT int GetRouteCount(void);

// Reads the header of route `route` (1 to GetRouteCount) into *header: its zero-terminated
// name and its number of waypoints. Searches first if no port is open.
// Returns 0 on success; -1 when `route` is below 1 or `header` is null (port left as it is),
// when no unit is found, or when `route` is above the count or a read fails (port closed).
R7_EXPORT int GetRouteHeader(int route, r7_route_header* header);

// Reads the waypoints of route `route` (1 to GetRouteCount) into `points`, an array of at
// least the route header's WaypointCount records (at most R7_MAX_ROUTE_WAYPOINTS); null only
// for a route without waypoints, for which nothing is written. Searches first if no port is
// open.
// Returns 0 on success; -1 when `route` is below 1 or `points` is null for a route with
// waypoints (port left as it is), when no unit is found, or when `route` is above the count
// or a read fails (port closed).
R7_EXPORT int GetRoutePoints(int route, r7_route_point* points);

// Writes a new route named header.Name with the header.WaypointCount waypoints of `points`
// (0 to R7_MAX_ROUTE_WAYPOINTS; `points` may be null for none). Names are cleaned to what the
// unit accepts; points at the same position share one waypoint. The unit then compacts its
// memory, which can take minutes. Searches first if no port is open.
// Returns 0 on success; -1 when the waypoint count is out of range or `points` is null (port
// left as it is), when no unit is found, or when a write fails (port closed). A write that
// fails once the route exists (the unit's memory full, say) removes that route and the
// waypoints written for it again, so that no incomplete route is left on the unit.
R7_EXPORT int PutRoute(r7_route_header header, r7_route_point* points);

// Deletes route `route` (1 to GetRouteCount) and compacts the unit's memory, which can take
// minutes. Writes no trace lines. Searches first if no port is open.
// Returns 0 on success; -1 when `route` is out of range, no unit is found or the unit
// refuses (a refusal leaves the port open).
R7_EXPORT int DeleteRoute(int route);

#ifdef __cplusplus
}  // extern "C"

static_assert(sizeof(r7_track_header) == 70, "r7_track_header is 70 bytes");
static_assert(sizeof(r7_track_point) == 42, "r7_track_point is 42 bytes");
static_assert(sizeof(r7_settings) == 60, "r7_settings is 60 bytes");
static_assert(sizeof(r7_route_header) == 28, "route header is 28 bytes");
static_assert(sizeof(r7_route_point) == 32, "route point is 32 bytes");
#endif

#endif  // R7_H
