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

void DeviceLibrary::SetCallBack(SwToolkit::cCallback* callback) {
  // The library calls the object's first virtual function with the percentage; cCallback
  // has exactly that layout.
  using Function = int(SwToolkit::cCallback*);
  if (auto* function = library_.Lookup<Function>("SetCallBack")) {
    function(callback);
  }
}

int DeviceLibrary::SearchOnPorts() {
  auto* function = Find<decltype(::SearchOnPorts)>("SearchOnPorts");
  return function != nullptr ? function() : -1;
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

void DeviceLibrary::ClosePort() {
  if (auto* function = library_.Lookup<decltype(::ClosePort)>("ClosePort")) {
    function();
  }
}

}  // namespace Halvo::Outdoor
