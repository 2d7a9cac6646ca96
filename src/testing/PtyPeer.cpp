// SPDX-License-Identifier: GPL-3.0-or-later
#include "testing/PtyPeer.h"

#include <algorithm>

#include "platform/ProgramPaths.h"
#include "platform/SettingsFile.h"

namespace Halvo::Testing {

namespace {

Platform::SettingsFile ProgramSettings() {
  return Platform::SettingsFile(Platform::ProgramPaths::ForRunningProgram().SettingsFile());
}

}  // namespace

PtyPeer::PtyPeer(Platform::PseudoTerminal::Line line)
    : PtyEnd(OnHangUp::Wait), m_pty(Platform::PseudoTerminal::Open(line, m_error)) {}

PtyPeer::~PtyPeer() {
  Join();
}

const std::string& PtyPeer::Path() const {
  static const std::string none;
  return m_pty ? m_pty->DevicePath() : none;
}

void PtyPeer::HangUp() {
  if (m_pty) {
    m_pty->Close();
  }
}

Bytes PtyPeer::ReadFramed(std::size_t headerSize, std::size_t (*restOf)(const Bytes&),
                          std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  Bytes package = Read(headerSize, timeout);
  if (package.size() == headerSize) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    const Bytes rest = Read(restOf(package), std::max(left, std::chrono::milliseconds(0)));
    package.insert(package.end(), rest.begin(), rest.end());
  }
  return package;
}

Bytes PtyPeer::ReadCsp(std::chrono::milliseconds timeout) {
  return ReadFramed(
      3,
      [](const Bytes& header) { return static_cast<std::size_t>(header[1] << 8 | header[2]) + 1; },
      timeout);
}

Bytes PtyPeer::ReadITalk(std::chrono::milliseconds timeout) {
  return ReadFramed(
      22,
      [](const Bytes& header) {
        return static_cast<std::size_t>(header[20] << 8 | header[21]) * 2 + 3;
      },
      timeout);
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

AnsweringPeer::AnsweringPeer(PtyPeer& peer, Answer answer)
    : m_peer(peer), m_answer(std::move(answer)), m_thread([this] { Run(); }) {}

AnsweringPeer::~AnsweringPeer() {
  m_stop = true;
  m_thread.join();
}

void AnsweringPeer::Run() {
  std::size_t index = 0;
  while (!m_stop) {
    for (std::uint8_t byte : m_peer.Read(1, std::chrono::milliseconds(20))) {
      m_peer.Write(m_answer(index++, byte));
    }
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
