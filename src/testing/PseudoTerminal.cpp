// SPDX-License-Identifier: GPL-3.0-or-later
#include "testing/PseudoTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>

#include "platform/PseudoTerminal.h"
#include "platform/SettingsFile.h"
#include "platform/serial/PosixCommPort.h"

namespace Halvo::Testing {

PseudoTerminal::PseudoTerminal() {
  // OpenPseudoTerminal fills m_path with the slave's device path; an invalid master throws, so a
  // constructed object always holds an open master.
  m_master = Platform::OpenPseudoTerminal(m_path);
  if (!m_master.valid()) {
    throw std::runtime_error("no pseudo-terminal");
  }
}

void PseudoTerminal::send(const Bytes& bytes) {
  std::size_t done = 0;
  // Keeps writing until every byte is out: a short write moves done on, EINTR retries with nothing
  // added, and any other error throws.
  while (done < bytes.size()) {
    const ssize_t n = ::write(master(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno != EINTR) {
      throw std::runtime_error("pseudo-terminal write failed");
    }
    done += n > 0 ? static_cast<std::size_t>(n) : 0;
  }
}

Bytes PseudoTerminal::receive(std::size_t count, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  Bytes bytes;
  // The deadline covers the whole call, so each poll waits only for the time left. A time-out, a
  // poll error or a read of zero or less returns what was gathered, which may be fewer than count.
  while (bytes.size() < count) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd fd{master(), POLLIN, 0};
    if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
      break;
    }
    unsigned char buffer[256];
    // Never reads more than is still wanted, so later bytes stay in the terminal for the next
    // call.
    const ssize_t n = ::read(master(), buffer, std::min(sizeof buffer, count - bytes.size()));
    if (n <= 0) {
      break;
    }
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  return bytes;
}

AnsweringPeer::AnsweringPeer(PseudoTerminal& terminal, Answer answer)
    : m_terminal(terminal), m_answer(std::move(answer)), m_thread([this] { run(); }) {}

AnsweringPeer::~AnsweringPeer() {
  // run checks m_stop between reads of up to 20 ms, so the join waits about that long plus any
  // answer being sent.
  m_stop = true;
  m_thread.join();
}

void AnsweringPeer::run() {
  // index counts bytes over the peer's whole life, so an answer can treat, for example, the third
  // byte (index 2) on its own.
  std::size_t index = 0;
  while (!m_stop) {
    for (unsigned char byte : m_terminal.receive(1, std::chrono::milliseconds(20))) {
      m_terminal.send(m_answer(index++, byte));
    }
  }
}

TempSettings::TempSettings() {
  // mkdtemp replaces the XXXXXX in place with a unique name and creates the folder.
  char folder[] = "/tmp/serial-test-XXXXXX";
  if (::mkdtemp(folder) == nullptr) {
    throw std::runtime_error("no temporary folder");
  }
  m_folder = folder;
  m_path = m_folder + "/trailmill.ini";
}

TempSettings::~TempSettings() {
  std::error_code ec;
  std::filesystem::remove_all(m_folder, ec);
}

void TempSettings::setPortName(int number, const std::string& devicePath) {
  Platform::SettingsFile(m_path).WriteString("Port Names", "COM" + std::to_string(number),
                                             devicePath);
}

RegisteredMapping::RegisteredMapping(TempSettings& settings, int number,
                                     const std::string& devicePath) {
  settings.setPortName(number, devicePath);
  // The mapping is written first, so the port names read here already hold it.
  Communication::RegisterPosixCommPorts(Communication::PortNames(settings.path()));
}

}  // namespace Halvo::Testing
