#include "core/managers/PortWatch.h"

#include <algorithm>
#include <utility>

#include "core/events/StringTable.h"
#include "core/managers/AppManager.h"
#include "toolkit/FunctorMgr.h"

namespace Halvo::Outdoor {
using Communication::NewPort;
using Communication::PortWatcher;

namespace {

constexpr int kNewPortMessageMs = 2000;

}  // namespace

// One new port on its way to the window thread.
class PortWatch::Arrival final : public SwToolkit::FunctorAbs {
 public:
  Arrival(std::weak_ptr<PortWatch*> watch, NewPort port)
      : watch_(std::move(watch)), port_(std::move(port)) {}
  void Execute() override {
    if (const std::shared_ptr<PortWatch*> watch = watch_.lock()) {
      (*watch)->OnNewPort(port_);
    }
  }

 private:
  std::weak_ptr<PortWatch*> watch_;
  NewPort port_;
};

namespace {

PortWatcher::Options WatchOptions(const Communication::PortNames& names, bool systemPorts) {
  PortWatcher::Options options = PortWatcher::ForPortNames(names);
  options.system = systemPorts;
  return options;
}

}  // namespace

PortWatch::PortWatch() : PortWatch(Communication::PortNames::ForRunningProgram(), true) {}

PortWatch::PortWatch(Communication::PortNames names, bool systemPorts)
    : look_(this, &PortWatch::OnLookForDevices),
      found_(this, &PortWatch::OnDeviceFound),
      lost_(this, &PortWatch::OnDeviceLost),
      names_(std::move(names)),
      self_(std::make_shared<PortWatch*>(this)),
      watcher_(WatchOptions(names_, systemPorts),
               [self = std::weak_ptr<PortWatch*>(self_)](const NewPort& port) {
                 SwToolkit::FunctorMgr::Instance().PostOwned(new Arrival(self, port));
               }) {}

PortWatch::~PortWatch() = default;

void PortWatch::OnLookForDevices(const ev_LookForDevices::EventType&) {
  ++searches_;
}

// A found unit ends every search still queued: they return at once without an outcome.
void PortWatch::OnDeviceFound(const ev_DeviceFound::EventType&) {
  connected_ = true;
  searches_ = 0;
}

void PortWatch::OnDeviceLost(const ev_DeviceLostEvent& event) {
  if (connected_) {
    connected_ = false;  // the unit's loss; a new search, if any, is counted by itself
  } else if (event->attempts >= event->maximum) {
    searches_ = 0;  // gave up: what is still queued returns at once
  } else {
    searches_ = std::max(searches_ - 1, 0);
  }
}

void PortWatch::OnNewPort(const NewPort& port) {
  if (!Idle() || names_.NumberOf(port.path) == 0) {
    return;
  }
  RaiseUserMessage(kNewPortMessageMs, FormatStr(kStrNewPortFound, port.path));
  AppManager::Instance().Connect();
}

}  // namespace Halvo::Outdoor
