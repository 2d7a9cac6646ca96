// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/managers/PortWatch.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "core/events/StringTable.h"
#include "core/managers/AppManager.h"
#include "core/managers/DeviceManager.h"
#include "platform/SettingsFile.h"
#include "toolkit/FunctorMgr.h"

namespace Halvo::Outdoor {
using Communication::NewPort;
using Communication::PortWatcher;

namespace {

constexpr int kNewPortMessageMs = 2000;
// Where the device library keeps the port the unit last answered on.
constexpr const char* kPortSettingsSection = "Port Settings";
constexpr const char* kLastGoodPortKey = "LastGoodPort";

}  // namespace

// One piece of news from the watcher's thread on its way to the window thread.
template <class Arg>
class PortWatch::Deferred final : public SwToolkit::FunctorAbs {
 public:
  using Method = void (PortWatch::*)(const Arg&);
  Deferred(std::weak_ptr<PortWatch*> watch, Method method, Arg arg)
      : watch_(std::move(watch)), method_(method), arg_(std::move(arg)) {}
  void Execute() override {
    if (const std::shared_ptr<PortWatch*> watch = watch_.lock()) {
      ((*watch)->*method_)(arg_);
    }
  }

 private:
  std::weak_ptr<PortWatch*> watch_;
  Method method_;
  Arg arg_;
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
      ready_(this, &PortWatch::OnDeviceReady),
      names_(std::move(names)),
      self_(std::make_shared<PortWatch*>(this)),
      watcher_(
          WatchOptions(names_, systemPorts),
          [self = std::weak_ptr<PortWatch*>(self_)](const NewPort& port) {
            SwToolkit::FunctorMgr::Instance().PostOwned(
                std::make_unique<Deferred<NewPort>>(self, &PortWatch::OnNewPort, port));
          },
          [self = std::weak_ptr<PortWatch*>(self_)](const std::string& path) {
            SwToolkit::FunctorMgr::Instance().PostOwned(
                std::make_unique<Deferred<std::string>>(self, &PortWatch::OnPortRemoved, path));
          }) {}

PortWatch::~PortWatch() = default;

void PortWatch::OnLookForDevices(const ev_LookForDevices::EventType&) {
  ++searches_;
  unitIdle_ = false;
}

// A found unit ends every search still queued: they return at once without an outcome.
void PortWatch::OnDeviceFound(const ev_DeviceFound::EventType&) {
  connected_ = true;
  searches_ = 0;
}

void PortWatch::OnDeviceLost(const ev_DeviceLostEvent& event) {
  unitIdle_ = false;
  if (connected_) {
    connected_ = false;  // the unit's loss; a new search, if any, is counted by itself
  } else if (event->attempts >= event->maximum) {
    searches_ = 0;  // gave up: what is still queued returns at once
  } else {
    searches_ = std::max(searches_ - 1, 0);
  }
}

void PortWatch::OnDeviceReady(const ev_DeviceReadyEvent&) {
  unitIdle_ = connected_;
}

// Told as the loss of a unit that the search gave up on: the window stops showing it as
// connected and offers the Connect button, and no search starts until one is asked for or a
// port appears.
void PortWatch::OnPortRemoved(const std::string&) {
  if (connected_ && unitIdle_ && !UnitPortPresent()) {
    Raise<ev_DeviceLost>(DeviceManager::kMaximumAttempts, DeviceManager::kMaximumAttempts);
  }
}

// The device library notes where the unit answered; a port it cannot name is taken as present.
bool PortWatch::UnitPortPresent() const {
  const int number = Platform::SettingsFile(names_.SettingsPath())
                         .ReadInteger(kPortSettingsSection, kLastGoodPortKey, 0);
  const std::string path = names_.PathOf(number);
  std::error_code ec;
  return path.empty() || std::filesystem::exists(path, ec);
}

void PortWatch::OnNewPort(const NewPort& port) {
  if (!Idle() || names_.NumberOf(port.path) == 0) {
    return;
  }
  RaiseUserMessage(kNewPortMessageMs, FormatStr(kStrNewPortFound, port.path));
  AppManager::Instance().Connect();
}

}  // namespace Halvo::Outdoor
