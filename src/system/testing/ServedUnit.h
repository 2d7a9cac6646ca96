// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/testing/UnitLink.h"
#include "simulator/UnitServer.h"
#include "simulator/WakeUp.h"

namespace Halvo::Testing {

// A simulated unit served in this process and reached through a link of its own, which is
// cut the moment the unit's line dies (a hang-up fault) or the unit stops: a host that goes
// on searching finds nothing, never the next unit that gets the same pseudo-terminal.
class ServedUnit {
 public:
  ServedUnit(const Simulator::Scenario& scenario, std::vector<Simulator::Fault> faults,
             const std::filesystem::path& linkFolder);
  ~ServedUnit();
  ServedUnit(const ServedUnit&) = delete;
  ServedUnit& operator=(const ServedUnit&) = delete;

  // Empty when the unit serves; otherwise why it does not.
  const std::string& Error() const { return error_; }
  // What the host opens.
  const std::filesystem::path& Link() const {
    static const std::filesystem::path none;
    return link_ ? link_->Path() : none;
  }
  Simulator::UnitServer& Server() { return server_; }

 private:
  void CutWhenTheLineDies();

  Simulator::UnitServer server_;
  std::string error_;
  std::unique_ptr<UnitLink> link_;
  Simulator::WakeUp stop_;
  std::thread watcher_;
};

}  // namespace Halvo::Testing
