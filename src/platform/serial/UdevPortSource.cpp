// SPDX-License-Identifier: LGPL-3.0-or-later
#include "platform/serial/UdevPortSource.h"

#include <libudev.h>
#include <unistd.h>

#include <string_view>

#include "toolkit/Diagnostics.h"

namespace Halvo::Communication {

bool UdevPortSource::UdevRuns() {
  // The daemon's control socket, as libudev's own users test for it.
  return ::access("/run/udev/control", F_OK) == 0;
}

std::unique_ptr<UdevPortSource> UdevPortSource::Open() {
  udev* context = udev_new();
  if (context == nullptr) {
    DebugTrace() << "udev_new failed\n";
    return nullptr;
  }
  // "udev" selects events sent after udev's rules have run, rather than the kernel's own events.
  udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
  if (monitor == nullptr ||
      udev_monitor_filter_add_match_subsystem_devtype(monitor, "tty", nullptr) < 0 ||
      udev_monitor_enable_receiving(monitor) < 0) {
    DebugTrace() << "udev monitor for tty devices could not be set up\n";
    udev_monitor_unref(monitor);
    udev_unref(context);
    return nullptr;
  }
  // The constructor is private, so std::make_unique cannot reach it; the object owns both
  // references and drops them in its destructor.
  return std::unique_ptr<UdevPortSource>(new UdevPortSource(context, monitor));
}

UdevPortSource::UdevPortSource(udev* context, udev_monitor* monitor)
    : context_(context), monitor_(monitor) {}

UdevPortSource::~UdevPortSource() {
  udev_monitor_unref(monitor_);
  udev_unref(context_);
}

// The descriptor becomes readable when events wait; the caller polls it and then calls Take.
int UdevPortSource::Descriptor() const {
  return udev_monitor_get_fd(monitor_);
}

// The monitor's socket does not block: receiving stops when nothing waits.
std::vector<PortEvent> UdevPortSource::Take() {
  std::vector<PortEvent> events;
  // The receive returns null once no event waits, which ends the loop; each device received is
  // unreferenced after use.
  while (udev_device* device = udev_monitor_receive_device(monitor_)) {
    const char* action = udev_device_get_action(device);
    const char* node = udev_device_get_devnode(device);
    // Events without action or device node are dropped, and so are actions other than add and
    // remove.
    if (action != nullptr && node != nullptr) {
      const std::string_view what(action);
      if (what == "add" || what == "remove") {
        events.push_back(PortEvent{node, what == "add"});
      }
    }
    udev_device_unref(device);
  }
  return events;
}

}  // namespace Halvo::Communication
