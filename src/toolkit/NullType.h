// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

namespace Halvo::SwToolkit {

// Tag type for templates that need no policy at all (for example no locking).
struct NullType {};

// Base of objects that own a handle and must never be copied.
class NoCopy {
 public:
  NoCopy(const NoCopy&) = delete;
  NoCopy& operator=(const NoCopy&) = delete;

 protected:
  NoCopy() = default;
  ~NoCopy() = default;
};

// Scope guard over a lockable policy; the NullType instance does nothing, which is all the
// single-threaded event system needs.
template <class Policy>
class TLock : NoCopy {
 public:
  explicit TLock(Policy& policy) : policy_(policy) { policy_.Enter(); }
  ~TLock() { policy_.Leave(); }

 private:
  Policy& policy_;
};

template <>
class TLock<NullType> : NoCopy {
 public:
  TLock() {}
  explicit TLock(NullType&) {}
  ~TLock() {}  // user-provided, so that a guard nobody reads is not an unused variable
};

}  // namespace Halvo::SwToolkit
