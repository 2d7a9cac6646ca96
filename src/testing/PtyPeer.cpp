// SPDX-License-Identifier: GPL-3.0-or-later
#include "testing/PtyPeer.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/ProgramPaths.h"
#include "platform/PseudoTerminal.h"
#include "platform/SettingsFile.h"

namespace Halvo::Testing {

namespace {

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

Platform::SettingsFile ProgramSettings() {
  return Platform::SettingsFile(Platform::ProgramPaths::ForRunningProgram().SettingsFile());
}

}  // namespace

PtyPeer::PtyPeer() {
  m_master = Platform::OpenPseudoTerminal(m_path);
  if (!m_master.valid()) {
    return;
  }
  // Raw on the far side too, so that what a script writes arrives unchanged.
  termios raw{};
  if (::tcgetattr(m_master.get(), &raw) == 0) {
    ::cfmakeraw(&raw);
    ::tcsetattr(m_master.get(), TCSANOW, &raw);
  }
  ::fcntl(m_master.get(), F_SETFL, ::fcntl(m_master.get(), F_GETFL) | O_NONBLOCK);
}

PtyPeer::~PtyPeer() {
  Join();
}

Bytes PtyPeer::Read(std::size_t count, int timeoutMs) {
  Bytes bytes;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (bytes.size() < count) {
    pollfd p{m_master.get(), POLLIN, 0};
    const int ready = ::poll(&p, 1, MsLeft(deadline));
    if (ready <= 0 && MsLeft(deadline) == 0) {
      break;
    }
    std::uint8_t buffer[256];
    const std::size_t want = std::min(count - bytes.size(), sizeof buffer);
    const ssize_t got = (p.revents & POLLIN) ? ::read(m_master.get(), buffer, want) : -1;
    if (got > 0) {
      bytes.insert(bytes.end(), buffer, buffer + got);
    } else {
      // Nobody has the other end open yet (or it just closed it): look again shortly.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      if (MsLeft(deadline) == 0) {
        break;
      }
    }
  }
  return bytes;
}

Bytes PtyPeer::ReadFramed(std::size_t headerSize, std::size_t (*restOf)(const Bytes&),
                          int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  Bytes package = Read(headerSize, timeoutMs);
  if (package.size() == headerSize) {
    const Bytes rest = Read(restOf(package), MsLeft(deadline));
    package.insert(package.end(), rest.begin(), rest.end());
  }
  return package;
}

Bytes PtyPeer::ReadCsp(int timeoutMs) {
  return ReadFramed(
      3,
      [](const Bytes& header) { return static_cast<std::size_t>(header[1] << 8 | header[2]) + 1; },
      timeoutMs);
}

Bytes PtyPeer::ReadITalk(int timeoutMs) {
  return ReadFramed(
      22,
      [](const Bytes& header) {
        return static_cast<std::size_t>(header[20] << 8 | header[21]) * 2 + 3;
      },
      timeoutMs);
}

void PtyPeer::Write(const Bytes& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(m_master.get(), bytes.data() + done, bytes.size() - done);
    if (put > 0) {
      done += static_cast<std::size_t>(put);
    } else if (put < 0 && errno != EAGAIN && errno != EINTR) {
      return;
    } else {
      pollfd p{m_master.get(), POLLOUT, 0};
      ::poll(&p, 1, 100);
    }
  }
}

Bytes PtyPeer::Drain(int timeoutMs) {
  return Read(1 << 20, timeoutMs);
}

void PtyPeer::Serve(std::function<void(PtyPeer&)> script) {
  Join();
  m_script = std::thread([this, script = std::move(script)] { script(*this); });
}

void PtyPeer::Join() {
  if (m_script.joinable()) {
    m_script.join();
  }
}

Bytes CspPackage(std::uint8_t command, const Bytes& data, bool dataOnlyChecksum) {
  Bytes package{command, static_cast<std::uint8_t>(data.size() >> 8),
                static_cast<std::uint8_t>(data.size())};
  package.insert(package.end(), data.begin(), data.end());
  std::uint8_t sum = 0;
  for (std::size_t i = dataOnlyChecksum ? 3 : 0; i < package.size(); ++i) {
    sum ^= package[i];
  }
  package.push_back(sum);
  return package;
}

Bytes ITalkPackage(std::int16_t id, std::uint8_t command, const Bytes& data) {
  Bytes padded = data;
  if (padded.size() % 2 != 0) {
    padded.push_back(0);
  }
  const auto words = static_cast<std::uint16_t>(padded.size() / 2);
  const auto word = [](Bytes& to, std::uint16_t value) {
    to.push_back(static_cast<std::uint8_t>(value >> 8));
    to.push_back(static_cast<std::uint8_t>(value));
  };
  Bytes package{'<', '*'};
  word(package, static_cast<std::uint16_t>(9 + words));
  package.insert(package.end(), 6, 0);
  word(package, static_cast<std::uint16_t>(0x0300 + command));
  word(package, words);
  word(package, 0x020C);
  word(package, 0x0107);
  word(package, static_cast<std::uint16_t>(id));
  word(package, words);
  std::uint16_t sum = 0;
  for (std::size_t i = 0; i < padded.size(); i += 2) {
    sum = static_cast<std::uint16_t>(sum + (padded[i] << 8 | padded[i + 1]));
  }
  package.insert(package.end(), padded.begin(), padded.end());
  word(package, sum);
  package.push_back('>');
  return package;
}

Bytes ITalkData(const Bytes& package) {
  if (package.size() < 25) {
    return {};
  }
  return Bytes(package.begin() + 22, package.end() - 3);
}

void NamePort(int number, const std::string& path) {
  ProgramSettings().WriteString("Port Names", "COM" + std::to_string(number), path);
}

void ForgetPort(int number) {
  ProgramSettings().DeleteKey("Port Names", "COM" + std::to_string(number));
}

}  // namespace Halvo::Testing
