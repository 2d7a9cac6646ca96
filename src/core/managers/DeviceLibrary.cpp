// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/managers/DeviceLibrary.h"

#include "toolkit/Diagnostics.h"

namespace Halvo::Outdoor {

DeviceLibrary::DeviceLibrary(const std::filesystem::path& path) : library_(path), path_(path) {
  if (!library_.Loaded()) {
    problem_ = "The device library could not be loaded: " + library_.Error();
    DebugTrace() << problem_ << "\n";
  }
}

template <class Function>
Function* DeviceLibrary::Find(const char* name) {
  Function* function = library_.Lookup<Function>(name);
  if (function == nullptr && problem_.empty()) {
    problem_ = "The device library " + path_.string() + " has no function " + name + ".";
    DebugTrace() << problem_ << "\n";
  }
  return function;
}

bool DeviceLibrary::ProvidesAll() {
  for (const char* name : {"SearchOnPorts", "SearchOnPort", "GetIdentification", "GetTrackCount",
                           "GetTrackHeader", "GetTrackPoints", "GetSettings", "GetRouteCount",
                           "GetRouteHeader", "GetRoutePoints", "PutRoute", "DeleteRoute"}) {
    Find<void()>(name);
  }
  return Usable();
}

void DeviceLibrary::SetCallBack(SwToolkit::cCallback* callback) {
  relay_.SetTarget(callback);
  if (auto* function = library_.Lookup<decltype(::SetCallBack)>("SetCallBack")) {
    function(callback != nullptr ? &relay_ : nullptr);
  }
}

int DeviceLibrary::SearchOnPorts() {
  auto* function = Find<decltype(::SearchOnPorts)>("SearchOnPorts");
  return function != nullptr ? function() : -1;
}

int DeviceLibrary::SearchOnPort(int port) {
  auto* function = Find<decltype(::SearchOnPort)>("SearchOnPort");
  return function != nullptr ? function(port) : -1;
}

int DeviceLibrary::GetIdentification(int* model, char* serial) {
  auto* function = Find<decltype(::GetIdentification)>("GetIdentification");
  return function != nullptr ? function(model, serial) : -1;
}

int DeviceLibrary::GetTrackCount() {
  auto* function = Find<decltype(::GetTrackCount)>("GetTrackCount");
  return function != nullptr ? function() : -1;
}

int DeviceLibrary::GetTrackHeader(int track, r7_track_header* header) {
  auto* function = Find<decltype(::GetTrackHeader)>("GetTrackHeader");
  return function != nullptr ? function(track, header) : -1;
}

int DeviceLibrary::GetTrackPoints(int track, r7_track_point* points) {
  auto* function = Find<decltype(::GetTrackPoints)>("GetTrackPoints");
  return function != nullptr ? function(track, points) : -1;
}

int DeviceLibrary::GetSettings(r7_settings* settings) {
  auto* function = Find<decltype(::GetSettings)>("GetSettings");
  return function != nullptr ? function(settings) : -1;
}

void DeviceLibrary::ClosePort() {
  if (auto* function = library_.Lookup<decltype(::ClosePort)>("ClosePort")) {
    function();
  }
}

int DeviceLibrary::GetRouteCount() {
  auto* function = Find<decltype(::GetRouteCount)>("GetRouteCount");
  return function != nullptr ? function() : -1;
}

int DeviceLibrary::GetRouteHeader(int route, r7_route_header* header) {
  auto* function = Find<decltype(::GetRouteHeader)>("GetRouteHeader");
  return function != nullptr ? function(route, header) : -1;
}

int DeviceLibrary::GetRoutePoints(int route, r7_route_point* points) {
  auto* function = Find<decltype(::GetRoutePoints)>("GetRoutePoints");
  return function != nullptr ? function(route, points) : -1;
}

int DeviceLibrary::PutRoute(const r7_route_header& header, r7_route_point* points) {
  auto* function = Find<decltype(::PutRoute)>("PutRoute");
  return function != nullptr ? function(header, points) : -1;
}

int DeviceLibrary::DeleteRoute(int route) {
  auto* function = Find<decltype(::DeleteRoute)>("DeleteRoute");
  return function != nullptr ? function(route) : -1;
}

}  // namespace Halvo::Outdoor
