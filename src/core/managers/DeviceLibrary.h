// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>

#include "device/r7.h"
#include "platform/DynamicLibrary.h"
#include "toolkit/Functors.h"

namespace Halvo::Outdoor {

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
  template <class Function>
  Function* Find(const char* name);

  // The library calls the progress object through its own interface type, so the object it
  // is given must be of that type: this one hands the percentage on to the caller's callback.
  // Declared first, it outlives the library that holds its address.
  class ProgressRelay final : public r7_progress_callback {
   public:
    void SetTarget(SwToolkit::cCallback* target) { target_ = target; }
    void operator()(int percent) override {
      if (target_ != nullptr) {
        (*target_)(percent);
      }
    }

   private:
    SwToolkit::cCallback* target_ = nullptr;
  };

  ProgressRelay relay_;
  Platform::DynamicLibrary library_;
  std::filesystem::path path_;
  std::string problem_;
};

}  // namespace Halvo::Outdoor
