// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <dlfcn.h>

#include <string>
#include <vector>

#include "device/r7.h"

// The fifteen exports, by name.
#define R7_EXPORTS(X)                                                                  \
  X(SearchOnPorts)                                                                     \
  X(SearchOnPort)                                                                      \
  X(ClosePort)                                                                         \
  X(GetIdentification)                                                                 \
  X(GetTrackCount) X(GetTrackHeader) X(GetTrackPoints) X(GetSettings) X(GetRouteCount) \
      X(GetRouteHeader) X(GetRoutePoints) X(PutRoute) X(DeleteRoute) X(SetCallBack)    \
          X(GetLibVersion)

namespace R7Testing {

// libr7.so as a program uses it: loaded with dlopen from the program's own folder, each
// export looked up by name. Loaded once for the whole test program and never unloaded.
class TLoadedLibrary {
 public:
#define R7_DECLARE(name) decltype(&::name) name = nullptr;
  R7_EXPORTS(R7_DECLARE)
#undef R7_DECLARE

  static TLoadedLibrary& Get();

  // The path it was loaded from, "<program folder>/libr7.so".
  const std::string& Path() const {
    return m_path;
  }
  void* Handle() const {
    return m_handle;
  }
  // Empty when loading and looking up every export worked.
  const std::string& Error() const {
    return m_error;
  }

 private:
  TLoadedLibrary();

  std::string m_path;
  void* m_handle = nullptr;
  std::string m_error;
};

// Records the percentages the library reports during a download.
class TProgressRecorder : public r7_progress_callback {
 public:
  void operator()(int percent) override { Reports.push_back(percent); }
  std::vector<int> Reports;
};

}  // namespace R7Testing
