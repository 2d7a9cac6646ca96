// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/PseudoTerminal.h"
#include "simulator/FaultPlan.h"
#include "simulator/LinePacing.h"
#include "simulator/RequestAssembler.h"
#include "simulator/Scenario.h"
#include "simulator/SimulatedUnit.h"
#include "simulator/WakeUp.h"

namespace Halvo::Simulator {

struct ServerOptions {
  int baud = 0;               // 0: no pacing
  std::vector<Fault> faults;  // armed when the server starts
  // A partial package that gets no further byte for this long is given up as noise.
  int silenceResetMs = 200;
};

struct LineStats {
  std::uint64_t bytesReceived = 0;
  std::uint64_t bytesSent = 0;
  unsigned requests = 0;  // complete, valid packages taken
  unsigned answers = 0;   // answers the unit produced (also those a fault kept back)
};

// A simulated unit on a pseudo-terminal, served by a thread of its own: the host opens
// DevicePath() as its serial port. One request is answered at a time, as the unit does.
//
//   UnitServer server(scenario, {});
//   std::string error;
//   if (!server.Start(error)) ...
//   open(server.DevicePath()) ...     // talk to the unit
//   server.WithUnit([](SimulatedUnit& u) { ... });   // look inside between exchanges
class UnitServer {
 public:
  UnitServer(const Scenario& scenario, ServerOptions options);
  ~UnitServer();
  UnitServer(const UnitServer&) = delete;
  UnitServer& operator=(const UnitServer&) = delete;

  // Opens the pseudo-terminal and starts serving; false with the reason otherwise.
  bool Start(std::string& error);
  // Stops serving and closes the line; also done by the destructor.
  void Stop();

  const std::string& DevicePath() const { return devicePath_; }
  // Arms a fault counted from now: its answer 1 is the next answer, its byte count starts
  // at the bytes sent so far.
  void ArmFault(const Fault& fault);
  LineStats Stats() const;

  // True once the line went dead through a hang-up fault (or the server stopped).
  bool Finished() const { return finished_.load(); }
  // Readable once Finished() is true; for a poll() loop.
  int FinishedFd() const { return finishedSignal_.Fd(); }

  // Runs `f` on the unit while no request is being handled.
  template <typename F>
  auto WithUnit(F&& f) {
    std::lock_guard lock(unitMutex_);
    return f(unit_);
  }

 private:
  using Clock = LinePacing::Clock;

  void Serve();
  bool ReadFromLine();
  void Answer(const ReceivedPackage& package);
  bool Transmit(const std::vector<std::uint8_t>& bytes, Clock::time_point start);
  bool WriteSome(const std::uint8_t* bytes, std::size_t count);
  bool SleepUntil(Clock::time_point when);
  bool WaitWritable();
  void HangUp();

  std::mutex unitMutex_;
  SimulatedUnit unit_;
  ServerOptions options_;
  FaultPlan faults_;
  LinePacing pacing_;
  RequestAssembler assembler_;
  std::optional<Platform::PseudoTerminal> pty_;
  std::string devicePath_;
  WakeUp stopSignal_;
  WakeUp finishedSignal_;
  std::atomic<bool> finished_{false};
  std::atomic<std::uint64_t> bytesReceived_{0};
  std::atomic<std::uint64_t> bytesSent_{0};
  std::atomic<unsigned> requests_{0};
  std::atomic<unsigned> answers_{0};
  std::thread thread_;
};

}  // namespace Halvo::Simulator
