// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/UniqueFd.h"

namespace Halvo::Simulator {

// An eventfd that wakes a poll(); owned and closed by this object.
class WakeUp {
 public:
  WakeUp();

  bool Valid() const { return fd_.valid(); }
  int Fd() const { return fd_.get(); }
  void Signal();
  bool Signalled() const;

 private:
  Platform::UniqueFd fd_;
};

}  // namespace Halvo::Simulator
