// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/testing/ServedUnit.h"

#include <poll.h>

#include <array>
#include <cerrno>

namespace Halvo::Testing {

ServedUnit::ServedUnit(const Simulator::Scenario& scenario, std::vector<Simulator::Fault> faults,
                       const std::filesystem::path& linkFolder)
    : server_(scenario, Simulator::ServerOptions{0, std::move(faults)}) {
  // When Start fails, the server has already set error_. No link or watcher exists, so the
  // destructor skips Cut and the join.
  if (!server_.Start(error_)) {
    return;
  }
  link_ = std::make_unique<UnitLink>(linkFolder, server_.DevicePath());
  if (link_->Path().empty()) {
    error_ = "no link to " + server_.DevicePath();
    return;
  }
  // The watcher starts last, after link_ is set, because it calls link_->Cut.
  watcher_ = std::thread([this] { CutWhenTheLineDies(); });
}

ServedUnit::~ServedUnit() {
  if (link_) {
    link_->Cut();
  }
  // Cutting the link first and then waking the watcher's poll lets it return, so the join cannot
  // hang.
  stop_.Signal();
  if (watcher_.joinable()) {
    watcher_.join();
  }
  // The server stops only after the join, since the watcher polls its FinishedFd.
  server_.Stop();
}

void ServedUnit::CutWhenTheLineDies() {
  std::array<pollfd, 2> fds{pollfd{server_.FinishedFd(), POLLIN, 0}, pollfd{stop_.Fd(), POLLIN, 0}};
  // The poll is retried when a signal interrupts it. A finished server and a stop request both
  // lead to the same Cut.
  while (::poll(fds.data(), fds.size(), -1) < 0 && errno == EINTR) {
  }
  link_->Cut();
}

}  // namespace Halvo::Testing
