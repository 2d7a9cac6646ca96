// SPDX-License-Identifier: LGPL-3.0-or-later
#include "platform/DynamicLibrary.h"

#include <dlfcn.h>

namespace Halvo::Platform {

DynamicLibrary::DynamicLibrary(const std::filesystem::path& path) {
  // RTLD_NOW resolves every undefined symbol now, so a missing dependency fails here rather than
  // at the first call; RTLD_LOCAL keeps the library's symbols out of later lookups.
  handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    // dlerror may return null, so a fixed text stands in.
    const char* why = ::dlerror();
    error_ = why != nullptr ? why : "unknown error";
  }
}

DynamicLibrary::~DynamicLibrary() {
  if (handle_ != nullptr) {
    ::dlclose(handle_);
  }
}

void* DynamicLibrary::Symbol(const char* name) const {
  if (handle_ == nullptr) {
    return nullptr;
  }
  return ::dlsym(handle_, name);
}

}  // namespace Halvo::Platform
