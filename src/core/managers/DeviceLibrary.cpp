// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/managers/DeviceLibrary.h"

#include "toolkit/Diagnostics.h"

namespace Halvo::Outdoor {

// If the load fails, Problem() holds the loader's error text and Usable() is false from the start.
DeviceLibrary::DeviceLibrary(const std::filesystem::path& path) : library_(path), path_(path) {
  if (!library_.Loaded()) {
    problem_ = "The device library could not be loaded: " + library_.Error();
    DebugTrace() << problem_ << "\n";
  }
}

void DeviceLibrary::NoteMissing(const char* name) {
  // The first recorded problem wins. A load failure, or an earlier missing function, is kept and
  // later ones are only ignored.
  if (problem_.empty()) {
    problem_ = "The device library " + path_.string() + " has no function " + name + ".";
    DebugTrace() << problem_ << "\n";
  }
}

bool DeviceLibrary::ProvidesAll() {
  // Twelve required names are checked; SetCallBack and ClosePort are left out, so their absence
  // never makes this false. Every name is checked, but only the first missing one is recorded.
  for (const char* name : {"SearchOnPorts", "SearchOnPort", "GetIdentification", "GetTrackCount",
                           "GetTrackHeader", "GetTrackPoints", "GetSettings", "GetRouteCount",
                           "GetRouteHeader", "GetRoutePoints", "PutRoute", "DeleteRoute"}) {
    if (library_.Symbol(name) == nullptr) {
      NoteMissing(name);
    }
  }
  // This is also false when the load failed at construction, because that failure was already
  // recorded as the problem.
  return Usable();
}

void DeviceLibrary::SetCallBack(SwToolkit::cCallback* callback) {
  // Optional: if SetCallBack is missing, nothing is recorded and the -1 is discarded.
  Call<decltype(::SetCallBack)>(Need::kOptional, "SetCallBack", callback);
}

int DeviceLibrary::SearchOnPorts() {
  // Required: if the function is missing, it is recorded as the problem and -1 is returned. A
  // caller sees the same -1 it would get from a failed search, and can tell the two apart only
  // through Usable().
  return Call<decltype(::SearchOnPorts)>(Need::kRequired, "SearchOnPorts");
}

int DeviceLibrary::SearchOnPort(int port) {
  return Call<decltype(::SearchOnPort)>(Need::kRequired, "SearchOnPort", port);
}

int DeviceLibrary::GetIdentification(int* model, char* serial) {
  // The model and serial buffers belong to the caller, and the library writes into them only when
  // the function exists.
  return Call<decltype(::GetIdentification)>(Need::kRequired, "GetIdentification", model, serial);
}

int DeviceLibrary::GetTrackCount() {
  return Call<decltype(::GetTrackCount)>(Need::kRequired, "GetTrackCount");
}

int DeviceLibrary::GetTrackHeader(int track, r7_track_header* header) {
  return Call<decltype(::GetTrackHeader)>(Need::kRequired, "GetTrackHeader", track, header);
}

int DeviceLibrary::GetTrackPoints(int track, r7_track_point* points) {
  return Call<decltype(::GetTrackPoints)>(Need::kRequired, "GetTrackPoints", track, points);
}

int DeviceLibrary::GetSettings(r7_settings* settings) {
  return Call<decltype(::GetSettings)>(Need::kRequired, "GetSettings", settings);
}

void DeviceLibrary::ClosePort() {
  // Optional, like SetCallBack. If ClosePort is missing, closing does nothing and no problem is
  // recorded.
  Call<decltype(::ClosePort)>(Need::kOptional, "ClosePort");
}

int DeviceLibrary::GetRouteCount() {
  return Call<decltype(::GetRouteCount)>(Need::kRequired, "GetRouteCount");
}

int DeviceLibrary::GetRouteHeader(int route, r7_route_header* header) {
  return Call<decltype(::GetRouteHeader)>(Need::kRequired, "GetRouteHeader", route, header);
}

int DeviceLibrary::GetRoutePoints(int route, r7_route_point* points) {
  return Call<decltype(::GetRoutePoints)>(Need::kRequired, "GetRoutePoints", route, points);
}

int DeviceLibrary::PutRoute(const r7_route_header& header, r7_route_point* points) {
  // Required like the other route functions. These functions are not in ProvidesAll's list, so a
  // missing one is recorded only when it is called.
  return Call<decltype(::PutRoute)>(Need::kRequired, "PutRoute", header, points);
}

int DeviceLibrary::DeleteRoute(int route) {
  return Call<decltype(::DeleteRoute)>(Need::kRequired, "DeleteRoute", route);
}

}  // namespace Halvo::Outdoor
