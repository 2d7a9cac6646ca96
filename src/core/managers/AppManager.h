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

 private:
  // While set, a lost unit is not searched for again. Nothing sets it today; kept because the
  // retry rule of OnDeviceLost is fixed with it.
  bool busy_ = false;
  OutdoorLog* currentLog_ = nullptr;
};

}  // namespace Halvo::Outdoor
