// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <memory>

#include "platform/serial/PortEventSource.h"

struct udev;
struct udev_monitor;

namespace Halvo::Communication {

// The tty devices that udev announces as added or removed, by their device node. udev announces a
// device once its rules have run: its group is set and its /dev/serial/by-id link made.
class UdevPortSource final : public PortEventSource {
 public:
  // Whether a udev daemon runs on this machine: without one the monitor hears nothing.
  static bool UdevRuns();
  // A source listening to udev; null when the monitor cannot be set up.
  static std::unique_ptr<UdevPortSource> Open();
  ~UdevPortSource() override;
  UdevPortSource(const UdevPortSource&) = delete;
  UdevPortSource& operator=(const UdevPortSource&) = delete;

  int Descriptor() const override;
  std::vector<PortEvent> Take() override;

 private:
  UdevPortSource(udev* context, udev_monitor* monitor);

  udev* context_;
  udev_monitor* monitor_;
};

}  // namespace Halvo::Communication
