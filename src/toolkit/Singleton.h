// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

namespace Halvo::SwToolkit {

// Process-wide instance, created on the first Instance() call and destroyed at exit in the
// reverse order of creation.
template <class T>
class TSingleton {
 public:
  static T& Instance() {
    static T instance;
    return instance;
  }

 protected:
  TSingleton() = default;
  ~TSingleton() = default;
};

}  // namespace Halvo::SwToolkit
