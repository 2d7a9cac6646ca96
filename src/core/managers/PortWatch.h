// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>

#include "core/events/Events.h"
#include "platform/serial/PortWatcher.h"
#include "toolkit/Events.h"

namespace Halvo::Outdoor {

// Plugging the unit in starts a search by itself: when a serial port appears while no unit is
// connected and no search runs (after "Device not found.", or after a loss that started no new
// search), the status line says so and a new search starts, exactly as the Connect button
// starts one. While a unit is connected or a search runs, new ports are left alone: the
// running search lists the ports again at each attempt. So is a port without a COM number,
// which no search would try.
//
// A unit's port that disappears while the device manager talks to it is the device loss the
// program already handles. Once every log is stored the device manager no longer talks to the
// unit, and would not notice it being pulled out: so when, after that, the port where the unit
// answered ("LastGoodPort") is gone, this tells the unit's loss (ev_DeviceLost, as after a
// search that gave up), and plugging one in again starts a search.
//
// Create it once the managers exist, on the window thread, and destroy it there.
class PortWatch {
 public:
  // Watches the system's serial ports and the folders of the running program's "Port Names"
  // entries.
  PortWatch();
  // Watches the folders of the "Port Names" entries, and the system's ports with systemPorts.
  PortWatch(Communication::PortNames names, bool systemPorts);
  ~PortWatch();
  PortWatch(const PortWatch&) = delete;
  PortWatch& operator=(const PortWatch&) = delete;

  // Whether a new port would start a search now.
  bool Idle() const { return !connected_ && searches_ == 0; }
  bool Connected() const { return connected_; }
  bool Watching() const { return watcher_.Watching(); }

 private:
  template <class Arg>
  class Deferred;

  void OnLookForDevices(const ev_LookForDevices::EventType& event);
  void OnDeviceFound(const ev_DeviceFound::EventType& event);
  void OnDeviceLost(const ev_DeviceLostEvent& event);
  void OnDeviceReady(const ev_DeviceReadyEvent& event);
  // Window thread.
  void OnNewPort(const Communication::NewPort& port);
  void OnPortRemoved(const std::string& path);
  bool UnitPortPresent() const;

  template <class E>
  using Observer = SwToolkit::TValueEventObserverProxy<PortWatch, E>;
  Observer<ev_LookForDevices> look_;
  Observer<ev_DeviceFound> found_;
  Observer<ev_DeviceLostEvent> lost_;
  Observer<ev_DeviceReadyEvent> ready_;
  // Searches asked for whose outcome has not come yet. Counted rather than flagged, so that
  // it does not matter whether this hears a loss before or after the application manager
  // answers it with a new search.
  int searches_ = 0;
  bool connected_ = false;
  // Every log of the connected unit is stored: the device manager no longer talks to it. Before
  // that, a unit pulled out makes a library call fail, and the loss comes as an event.
  bool unitIdle_ = false;
  Communication::PortNames names_;
  // What the watcher's posted calls reach; they find nothing once this watch is gone.
  std::shared_ptr<PortWatch*> self_;
  Communication::PortWatcher watcher_;  // last: its thread stops first
};

}  // namespace Halvo::Outdoor
