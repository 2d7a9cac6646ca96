// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "platform/PseudoTerminal.h"
#include "testing/PtyEnd.h"

namespace Halvo::Testing {

// The far end of a pseudo-terminal, standing in for a device that a test scripts by hand:
// the port under test opens Path(), the script reads what was sent and answers.
class PtyPeer : public PtyEnd {
 public:
  // The port's own tests leave the line as the system makes it; a unit's line is raw.
  explicit PtyPeer(Platform::PseudoTerminal::Line line = Platform::PseudoTerminal::Line::Raw);
  ~PtyPeer();

  bool Valid() const { return m_pty.has_value(); }
  // Why there is no pseudo-terminal, when there is none.
  const std::string& Error() const { return m_error; }
  const std::string& Path() const;
  // For a test that writes past the helpers.
  int Fd() const { return Descriptor(); }

  // One CSP package: three header bytes, then the data part and the checksum.
  Bytes ReadCsp(std::chrono::milliseconds timeout);
  // One iTalk package: the 22 header bytes, then data, checksum and end mark.
  Bytes ReadITalk(std::chrono::milliseconds timeout);
  // Closes the master side: the port sees its device hang up.
  void HangUp();

  // Runs the script on a thread of its own; Join() (or the destructor) waits for it.
  void Serve(std::function<void(PtyPeer&)> script);
  void Join();

 private:
  int Descriptor() const override { return m_pty ? m_pty->Fd() : -1; }
  // A header of headerSize bytes, then as many more as restOf reads from it.
  Bytes ReadFramed(std::size_t headerSize, std::size_t (*restOf)(const Bytes&),
                   std::chrono::milliseconds timeout);

  std::string m_error;
  std::optional<Platform::PseudoTerminal> m_pty;
  std::thread m_script;
};

// A device that answers every byte it receives through a function (an echo, a corrupted
// echo, or nothing), from its own thread.
class AnsweringPeer {
 public:
  // Maps the n-th received byte (counted from 0) to the bytes sent back.
  using Answer = std::function<Bytes(std::size_t index, std::uint8_t byte)>;

  AnsweringPeer(PtyPeer& peer, Answer answer);
  ~AnsweringPeer();
  AnsweringPeer(const AnsweringPeer&) = delete;
  AnsweringPeer& operator=(const AnsweringPeer&) = delete;

 private:
  void Run();

  PtyPeer& m_peer;
  Answer m_answer;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

// Points "Port Names" COM<number> of the running program's settings file at path.
void NamePort(int number, const std::string& path);
void ForgetPort(int number);

}  // namespace Halvo::Testing
