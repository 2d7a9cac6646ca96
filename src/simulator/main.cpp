// SPDX-License-Identifier: GPL-3.0-or-later
// r7sim: a simulated R7 wrist unit on a pseudo-terminal, for tests, benchmarks and demos.

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <iostream>

#include "simulator/CommandLine.h"
#include "simulator/UnitServer.h"

using namespace Halvo::Simulator;

namespace {

// Signals are taken through a descriptor so that the serving thread never sees one and
// the main thread can wait for them together with standard input.
int BlockTerminationSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) {
    return -1;
  }
  return signalfd(-1, &set, SFD_CLOEXEC);
}

// Discards what arrives on standard input; false once it is closed.
bool StdinStillOpen() {
  std::array<char, 512> buffer{};
  const ssize_t n = read(STDIN_FILENO, buffer.data(), buffer.size());
  return n > 0 || (n < 0 && (errno == EINTR || errno == EAGAIN));
}

// Serves until a signal, the end of standard input, or the line hanging up.
void WaitForEnd(const UnitServer& server, int signals) {
  std::array<pollfd, 3> fds{pollfd{STDIN_FILENO, POLLIN, 0}, pollfd{signals, POLLIN, 0},
                            pollfd{server.FinishedFd(), POLLIN, 0}};
  while (true) {
    const int ready = poll(fds.data(), fds.size(), -1);
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    if (ready < 0 || fds[1].revents != 0 || fds[2].revents != 0) {
      return;
    }
    if (fds[0].revents != 0 && !StdinStillOpen()) {
      return;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!line) {
    std::cerr << "r7sim: " << error << "\n" << kUsage;
    return 2;
  }
  if (line->help) {
    std::cout << kUsage;
    return 0;
  }
  const ScenarioResult loaded =
      line->scenarioPath ? LoadScenarioFile(*line->scenarioPath) : LoadSampleScenario();
  if (!loaded.scenario) {
    std::cerr << "r7sim: " << loaded.error << "\n";
    return 1;
  }
  const int signals = BlockTerminationSignals();
  if (signals < 0) {
    std::perror("r7sim: signalfd");
    return 1;
  }
  UnitServer server(line->Apply(*loaded.scenario), ServerOptions{line->baud, line->faults});
  if (!server.Start(error)) {
    std::cerr << "r7sim: " << error << "\n";
    close(signals);
    return 1;
  }
  std::cout << server.DevicePath() << std::endl;
  WaitForEnd(server, signals);
  if (server.Finished()) {
    std::cerr << "r7sim: line hung up after " << server.Stats().bytesSent << " bytes\n";
  }
  server.Stop();
  close(signals);
  return 0;
}
