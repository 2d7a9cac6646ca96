// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>

namespace Halvo::Platform {

// A shared library loaded at run time (dlopen) and released when this object goes.
// Symbols are looked up by name each time they are asked for.
class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  explicit DynamicLibrary(const std::filesystem::path& path);
  ~DynamicLibrary();
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  bool Loaded() const { return handle_ != nullptr; }
  // Why loading failed (the loader's own words); empty when loaded.
  const std::string& Error() const { return error_; }
  // The address of an exported symbol, or null.
  void* Symbol(const char* name) const;

  template <class Function>
  Function* Lookup(const char* name) const {
    return reinterpret_cast<Function*>(Symbol(name));
  }

 private:
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace Halvo::Platform
