// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/UniqueFd.h"

namespace Halvo::Testing {

using Bytes = std::vector<unsigned char>;

// A pseudo-terminal pair: the port under test opens the slave's path, the test plays the
// device on the master side.
class PseudoTerminal {
 public:
  PseudoTerminal();

  const std::string& path() const { return m_path; }
  int master() const { return m_master.get(); }

  void send(const Bytes& bytes);
  // What the port wrote, waiting up to timeout for count bytes.
  Bytes receive(std::size_t count, std::chrono::milliseconds timeout);
  // Closes the master side: the port sees its device hang up.
  void hangUp() { m_master.reset(); }

 private:
  Platform::UniqueFd m_master;
  std::string m_path;
};

// A device that answers every byte it receives through a function (an echo, a corrupted
// echo, or nothing), from its own thread.
class AnsweringPeer {
 public:
  // Maps the n-th received byte (counted from 0) to the bytes sent back.
  using Answer = std::function<Bytes(std::size_t index, unsigned char byte)>;

  AnsweringPeer(PseudoTerminal& terminal, Answer answer);
  ~AnsweringPeer();

 private:
  void run();

  PseudoTerminal& m_terminal;
  Answer m_answer;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

// A settings file in a fresh temporary folder, removed with the object.
class TempSettings {
 public:
  TempSettings();
  ~TempSettings();
  const std::string& path() const { return m_path; }
  std::string folder() const { return m_folder; }
  void setPortName(int number, const std::string& devicePath);

 private:
  std::string m_folder;
  std::string m_path;
};

// Maps COM<number> to a device path in the settings and makes every CommPort created from
// now on a POSIX port that reads those settings. A fixture declares it before its ports.
class RegisteredMapping {
 public:
  RegisteredMapping(TempSettings& settings, int number, const std::string& devicePath);
};

}  // namespace Halvo::Testing
