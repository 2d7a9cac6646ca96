// SPDX-License-Identifier: LGPL-3.0-or-later
#include "device/library/tests/LoadedLibrary.h"

#include "platform/ProgramPaths.h"

namespace R7Testing {

TLoadedLibrary& TLoadedLibrary::Get() {
  // A function-local static: built on the first call and shared by every test after it.
  static TLoadedLibrary library;
  return library;
}

TLoadedLibrary::TLoadedLibrary()
    : m_path((Halvo::Platform::ProgramPaths::ForRunningProgram().Executable().parent_path() /
              "libr7.so")
                 .string()) {
  // RTLD_NOW resolves all of the library's symbols at load, so an unresolved one fails here with
  // dlerror's text.
  m_handle = ::dlopen(m_path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (m_handle == nullptr) {
    m_error = ::dlerror();
    return;
  }
#define R7_LOOK_UP(name)                                             \
  name = reinterpret_cast<decltype(name)>(::dlsym(m_handle, #name)); \
  if (name == nullptr) {                                             \
    m_error += std::string(#name) + " not exported; ";               \
  }
  R7_EXPORTS(R7_LOOK_UP)
#undef R7_LOOK_UP
}

}  // namespace R7Testing
