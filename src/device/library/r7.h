// Public interface of libr7, the device library for R7-family wrist units.
// Load it with dlopen("libr7.so") and look each function up by name, or link it directly.
// All records are packed little-endian; "int" is a signed 32-bit value.
// Return codes: 0 success, -1 failure, unless a function says otherwise. Track and route
// numbers count from 1. The functions are not reentrant: call them from one thread at a time.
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

#pragma pack(push, 1)

// One log (track) as the unit lists it.
typedef struct r7_track_header {
  int32_t Year;  // full year
  int32_t Month;
  int32_t Day;
  int32_t Hour;
  int32_t Minute;
  int32_t Second;
  int32_t PointCount;  // track points of the log: size the array given to GetTrackPoints
  int32_t LogByte7;
  int32_t LogWord8;    // ascent
  int32_t LogWord10;   // descent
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

typedef struct r7_route_header {
  char Name[20];           // zero-terminated, at most 19 characters
  int32_t WaypointCount;   // number of waypoints
  int32_t InfoWord12;      // filled by GetRouteHeader; not used by PutRoute
} r7_route_header;

typedef struct r7_route_point {
  char Name[20];  // zero-terminated
  int32_t Latitude;
  int32_t Longitude;
  int32_t Value;  // signed 16-bit value of the waypoint, sign-extended; PutRoute uses the low 16 bits
} r7_route_point;

#pragma pack(pop)

#ifdef __cplusplus
}  // extern "C"

// Progress callback object: its first (and only) virtual function takes the percentage.
// Both sides are built by the same compiler, so the vtable layout matches.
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

R7_EXPORT int SearchOnPorts(void);
R7_EXPORT int SearchOnPort(int port);
R7_EXPORT int ClosePort(void);
R7_EXPORT int GetIdentification(int* model, char* serial);
R7_EXPORT int GetTrackCount(void);
R7_EXPORT int GetTrackHeader(int track, r7_track_header* header);
R7_EXPORT int GetTrackPoints(int track, r7_track_point* points);
R7_EXPORT int GetSettings(r7_settings* settings);
R7_EXPORT int GetRouteCount(void);
R7_EXPORT int GetRouteHeader(int route, r7_route_header* header);
R7_EXPORT int GetRoutePoints(int route, r7_route_point* points);
R7_EXPORT int PutRoute(r7_route_header header, r7_route_point* points);
R7_EXPORT int DeleteRoute(int route);
R7_EXPORT int SetCallBack(r7_progress_callback* callback);
R7_EXPORT int GetLibVersion(const char* path, int* major, int* minor, int* release);

#ifdef __cplusplus
}  // extern "C"

static_assert(sizeof(r7_track_header) == 70, "r7_track_header is 70 bytes");
static_assert(sizeof(r7_track_point) == 42, "r7_track_point is 42 bytes");
static_assert(sizeof(r7_settings) == 60, "r7_settings is 60 bytes");
static_assert(sizeof(r7_route_header) == 28, "route header is 28 bytes");
static_assert(sizeof(r7_route_point) == 32, "route point is 32 bytes");
#endif

#endif  // R7_H
