// SPDX-License-Identifier: GPL-3.0-or-later
#include "testing/PtyPeer.h"

#include <algorithm>

#include "platform/ProgramPaths.h"
#include "platform/SettingsFile.h"

namespace Halvo::Testing {

namespace {

// A fresh SettingsFile on the running program's settings path for each call.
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
  // Without a pseudo-terminal this is an empty string that lives as long as the program, so the
  // returned reference stays valid.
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
  // A short header is returned as it is. Otherwise the rest is read within whatever time the
  // header left, so the whole package shares one time-out.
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
        // Bytes 20 and 21 hold the data length in words; doubled, plus two checksum bytes and the
        // end mark, so 00 02 asks for 7 more.
        return static_cast<std::size_t>(header[20] << 8 | header[21]) * 2 + 3;
      },
      timeout);
}

void PtyPeer::Serve(std::function<void(PtyPeer&)> script) {
  // Any script still running is waited for first, so scripts started through Serve never talk on
  // the line at the same time.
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
  // Run checks m_stop between reads of up to 20 ms, so this join waits about that long plus any
  // answer being written.
  m_stop = true;
  m_thread.join();
}

void AnsweringPeer::Run() {
  // Counted over the peer's whole life, so successive bytes reach the answer as 0, 1, 2 and so on.
  std::size_t index = 0;
  while (!m_stop) {
    for (std::uint8_t byte : m_peer.Read(1, std::chrono::milliseconds(20))) {
      m_peer.Write(m_answer(index++, byte));
    }
  }
}

void NamePort(int number, const std::string& path) {
  // The key for number 3 is "COM3".
  ProgramSettings().WriteString("Port Names", "COM" + std::to_string(number), path);
}

void ForgetPort(int number) {
  ProgramSettings().DeleteKey("Port Names", "COM" + std::to_string(number));
}

}  // namespace Halvo::Testing
