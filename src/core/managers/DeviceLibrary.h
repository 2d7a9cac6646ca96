// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

#include "device/r7.h"
#include "platform/DynamicLibrary.h"

namespace Halvo::SwToolkit {

// The progress object the device library calls while it downloads. It is the library's own
// interface type, so the object handed to SetCallBack is the very object the library calls.
using cCallback = r7_progress_callback;

// Aims the library's progress calls at a member function of one object. Target and method are
// given at construction, so the library can never call an object that has nowhere to go.
template <class T>
class TCallback final : public cCallback {
 public:
  using Method = void (T::*)(int);

  TCallback(T& target, Method method) : target_(target), method_(method) {}

  void operator()(int percent) override { (target_.*method_)(percent); }

 private:
  T& target_;
  Method method_;
};

}  // namespace Halvo::SwToolkit

namespace Halvo::Outdoor {

// The library's records give latitude and longitude in whole steps of 1e-7 degree.
inline constexpr std::int32_t kStepsPerDegree = 10000000;
inline constexpr double kDegreesPerStep = 1.0 / kStepsPerDegree;
static_assert(kDegreesPerStep == 1e-7);

// The program's binding to the device library. Each function is looked up by name when it
// is called; a library or function that is missing makes the call fail (-1) instead of
// jumping through a null pointer, and the first such failure is remembered as the problem
// to tell the user about.
class DeviceLibrary {
 public:
  explicit DeviceLibrary(const std::filesystem::path& path);

  bool Usable() const { return problem_.empty(); }
  // Why the library cannot be used, in words for the user; empty when it can.
  const std::string& Problem() const { return problem_; }

  // Looks every function of this binding up (SetCallBack and ClosePort are optional); false,
  // with the first missing one named in Problem(), when the library cannot serve them all.
  bool ProvidesAll();

  // The library keeps the address: the callback must outlive it (or a later SetCallBack).
  void SetCallBack(SwToolkit::cCallback* callback);
  int SearchOnPorts();
  int SearchOnPort(int port);
  int GetIdentification(int* model, char* serial);
  int GetTrackCount();
  int GetTrackHeader(int track, r7_track_header* header);
  int GetTrackPoints(int track, r7_track_point* points);
  // The unit's settings; the point times need its UTC offset.
  int GetSettings(r7_settings* settings);
  void ClosePort();

  // Routes, for the command-line front end.
  int GetRouteCount();
  int GetRouteHeader(int route, r7_route_header* header);
  int GetRoutePoints(int route, r7_route_point* points);
  int PutRoute(const r7_route_header& header, r7_route_point* points);
  int DeleteRoute(int route);

 private:
  // A library without SetCallBack or ClosePort can still serve the program; one without any
  // other function of this binding cannot.
  enum class Need { kRequired, kOptional };

  // Calls the library's function `name` of type `Function`; -1 when it is missing.
  template <class Function, class... A>
  int Call(Need need, const char* name, A&&... args) {
    Function* function = library_.Lookup<Function>(name);
    if (function == nullptr) {
      if (need == Need::kRequired) {
        NoteMissing(name);
      }
      return -1;
    }
    return function(std::forward<A>(args)...);
  }
  // Makes the missing function the Problem(), unless an earlier one is.
  void NoteMissing(const char* name);

  Platform::DynamicLibrary library_;
  std::filesystem::path path_;
  std::string problem_;
};

}  // namespace Halvo::Outdoor
