// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulator/UnitServer.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace Halvo::Simulator {

namespace {

constexpr auto kNobodyListeningPause = std::chrono::milliseconds(10);
constexpr int kWriteStallMs = 1000;
constexpr std::size_t kReadChunk = 4096;
// Closing the pseudo-terminal throws away what the host has not read yet; bytes already on
// the line when it dies still arrive, so the close waits this long after the last one.
constexpr auto kHangUpGrace = std::chrono::milliseconds(200);

timespec ToTimespec(LinePacing::Clock::duration d) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
  return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

}  // namespace

UnitServer::UnitServer(const Scenario& scenario, ServerOptions options)
    : unit_(scenario),
      options_(std::move(options)),
      pacing_(options_.baud),
      assembler_(scenario.csp.dataOnlyChecksum) {}

UnitServer::~UnitServer() {
  Stop();
}

bool UnitServer::Start(std::string& error) {
  if (pty_ || thread_.joinable()) {
    error = "already started";
    return false;
  }
  if (!stopSignal_.Valid() || !finishedSignal_.Valid()) {
    error = "eventfd failed";
    return false;
  }
  pty_ = Platform::PseudoTerminal::Open(Platform::PseudoTerminal::Line::Raw, error);
  if (!pty_) {
    return false;
  }
  devicePath_ = pty_->DevicePath();
  for (const Fault& fault : options_.faults) {
    faults_.Arm(fault, 0, 0);
  }
  thread_ = std::thread([this] { Serve(); });
  return true;
}

void UnitServer::Stop() {
  stopSignal_.Signal();
  if (thread_.joinable()) {
    thread_.join();
  }
  if (pty_) {
    pty_->Close();
  }
}

void UnitServer::ArmFault(const Fault& fault) {
  faults_.Arm(fault, answers_.load(), bytesSent_.load());
}

LineStats UnitServer::Stats() const {
  return LineStats{bytesReceived_.load(), bytesSent_.load(), requests_.load(), answers_.load()};
}

void UnitServer::Serve() {
  while (pty_->IsOpen() && !stopSignal_.Signalled()) {
    const auto hangUp = faults_.HangUpAfter();
    if (hangUp && bytesSent_.load() >= *hangUp) {
      HangUp();
      break;
    }
    std::array<pollfd, 2> fds{pollfd{pty_->Fd(), POLLIN, 0}, pollfd{stopSignal_.Fd(), POLLIN, 0}};
    const int timeout = assembler_.Pending() > 0 ? options_.silenceResetMs : -1;
    const int ready = ::poll(fds.data(), fds.size(), timeout);
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    if (ready < 0 || fds[1].revents != 0) {
      break;
    }
    std::optional<ReceivedPackage> package;
    if (ready == 0) {
      package = assembler_.NextAfterSilence();
    } else if (!ReadFromLine()) {
      // Nobody holds the port open: wait for the host to open it again.
      if (!SleepUntil(Clock::now() + kNobodyListeningPause)) {
        break;
      }
      continue;
    } else {
      package = assembler_.Next();
    }
    while (package && pty_->IsOpen()) {
      Answer(*package);
      package = assembler_.Next();
    }
  }
  finished_ = true;
  finishedSignal_.Signal();
}

bool UnitServer::ReadFromLine() {
  std::array<std::uint8_t, kReadChunk> buffer{};
  const ssize_t n = ::read(pty_->Fd(), buffer.data(), buffer.size());
  if (n > 0) {
    bytesReceived_ += static_cast<std::uint64_t>(n);
    pacing_.Received(static_cast<std::size_t>(n), Clock::now());
    assembler_.Add(buffer.data(), static_cast<std::size_t>(n));
    return true;
  }
  // EIO (or end of file) while no one has the other end open.
  return n < 0 && (errno == EAGAIN || errno == EINTR);
}

void UnitServer::Answer(const ReceivedPackage& package) {
  ++requests_;
  std::optional<UnitReply> reply;
  {
    std::lock_guard lock(unitMutex_);
    reply = unit_.Respond(package);
  }
  if (!reply) {
    return;
  }
  const unsigned answer = ++answers_;
  const AnswerFaults faults = faults_.ForAnswer(answer);
  if (faults.status) {
    if (auto status = SimulatedUnit::StatusAnswer(package, *faults.status)) {
      reply->bytes = std::move(*status);
    }
  }
  std::vector<std::uint8_t> line = faults.NoiseBytes(answer);
  if (!faults.silent) {
    faults.ApplyTo(reply->bytes);
    line.insert(line.end(), reply->bytes.begin(), reply->bytes.end());
  }
  if (line.empty()) {
    return;
  }
  const auto start = std::max(Clock::now(), pacing_.ReceiveDone()) +
                     std::chrono::milliseconds(reply->busyMs + faults.lateMs);
  if (!SleepUntil(start)) {
    return;
  }
  Transmit(line, start);
}

bool UnitServer::Transmit(const std::vector<std::uint8_t>& bytes, Clock::time_point start) {
  // Hand bytes over in slices of about half a millisecond of line time, each once the line
  // would have carried its last byte.
  const std::size_t slice = std::max(1, pacing_.Baud() / 10 / 2000);
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    std::size_t due = pacing_.BytesDue(start, Clock::now(), bytes.size());
    if (due <= sent) {
      if (!SleepUntil(pacing_.DueTime(start, std::min(sent + slice, bytes.size())))) {
        return false;
      }
      continue;
    }
    if (const auto hangUp = faults_.HangUpAfter()) {
      const std::uint64_t left = *hangUp > bytesSent_ ? *hangUp - bytesSent_ : 0;
      due = sent + static_cast<std::size_t>(std::min<std::uint64_t>(due - sent, left));
      if (due == sent) {
        HangUp();
        return false;
      }
    }
    // Counted before the host can see them, so that whoever reads the count after an
    // answer arrived (or arms a fault by it) finds the answer in it.
    bytesSent_ += due - sent;
    if (!WriteSome(bytes.data() + sent, due - sent)) {
      return false;
    }
    sent = due;
  }
  return true;
}

bool UnitServer::WriteSome(const std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t n = ::write(pty_->Fd(), bytes, count);
    if (n > 0) {
      bytes += n;
      count -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      if (!WaitWritable()) {
        return false;  // the host stopped reading: the rest of the answer is lost
      }
    } else {
      return false;  // nobody at the other end
    }
  }
  return true;
}

bool UnitServer::WaitWritable() {
  std::array<pollfd, 2> fds{pollfd{pty_->Fd(), POLLOUT, 0}, pollfd{stopSignal_.Fd(), POLLIN, 0}};
  const int ready = ::poll(fds.data(), fds.size(), kWriteStallMs);
  return ready > 0 && fds[1].revents == 0 && (fds[0].revents & POLLOUT) != 0;
}

bool UnitServer::SleepUntil(Clock::time_point when) {
  while (true) {
    const auto now = Clock::now();
    if (now >= when) {
      return !stopSignal_.Signalled();
    }
    pollfd stop{stopSignal_.Fd(), POLLIN, 0};
    const timespec timeout = ToTimespec(when - now);
    const int ready = ::ppoll(&stop, 1, &timeout, nullptr);
    if (ready > 0) {
      return false;
    }
  }
}

void UnitServer::HangUp() {
  SleepUntil(Clock::now() + kHangUpGrace);
  pty_->Close();
}

}  // namespace Halvo::Simulator
