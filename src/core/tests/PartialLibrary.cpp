// SPDX-License-Identifier: GPL-3.0-or-later
// A device library that offers only part of the binding, for the binding's own tests: it has
// neither SearchOnPorts nor ClosePort, and its answers show what it was called with.
#include <cstring>

#include "device/r7.h"

namespace {
r7_progress_callback* g_progress = nullptr;
}  // namespace

extern "C" {

int SetCallBack(r7_progress_callback* callback) {
  g_progress = callback;
  return 0;
}

int SearchOnPort(int port) {
  return port * 2;
}

int GetIdentification(int* model, char* serial) {
  *model = 94;
  std::strcpy(serial, "05180042");
  return 0;
}

// Reports the track number times ten as progress, then half of that.
int GetTrackPoints(int track, r7_track_point*) {
  if (g_progress != nullptr) {
    (*g_progress)(track * 10);
    (*g_progress)(track * 5);
  }
  return 0;
}

int PutRoute(r7_route_header header, r7_route_point* points) {
  return header.WaypointCount + points[0].Latitude;
}

}  // extern "C"
