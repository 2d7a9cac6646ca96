// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/events/Events.h"
#include "toolkit/Events.h"
#include "toolkit/Singleton.h"

namespace Halvo::Outdoor {

// Turns the user's commands and the loss of the unit into events.
class AppManager : public SwToolkit::TSingleton<AppManager>,
                   public SwToolkit::TValueEventObserverProxy<AppManager, ev_DeviceLostEvent> {
 public:
  AppManager();

  // Drops the previous unit's logs and starts a new search.
  void Connect();
  // Exports the log chosen in the grid, if any.
  void SendCurrentLog();
  void SetCurrentLog(OutdoorLog* log) { currentLog_ = log; }
  OutdoorLog* CurrentLog() const { return currentLog_; }

  void OnDeviceLost(const ev_DeviceLostEvent& event);
  void OnRemoveFromGrid(const ev_RemoveFromGrid::EventType& event);

 private:
  SwToolkit::TValueEventObserverProxy<AppManager, ev_RemoveFromGrid> removeObserver_;
  // While set, a lost unit is not searched for again. Nothing sets it today; kept because the
  // retry rule of OnDeviceLost is fixed with it.
  bool busy_ = false;
  // Valid until its log is destroyed, which is always announced with ev_RemoveFromGrid. It is
  // not forgotten at a search or a loss: the stored logs shown without the unit stay, and so
  // does the choice among them.
  OutdoorLog* currentLog_ = nullptr;
};

}  // namespace Halvo::Outdoor
