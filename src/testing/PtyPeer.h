// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/UniqueFd.h"

namespace Halvo::Testing {

using Bytes = std::vector<std::uint8_t>;

// The far end of a pseudo-terminal, standing in for a unit that a test scripts by hand: the
// port under test opens Path(), the script reads what was sent and answers. Used by the
// transport's tests and benchmark only.
class PtyPeer {
 public:
  PtyPeer();
  ~PtyPeer();
  PtyPeer(const PtyPeer&) = delete;
  PtyPeer& operator=(const PtyPeer&) = delete;

  bool Valid() const { return m_master.valid(); }
  const std::string& Path() const { return m_path; }

  // Up to count bytes within timeoutMs for the whole call (fewer when the time ran out).
  Bytes Read(std::size_t count, int timeoutMs);
  // One CSP package: three header bytes, then the data part and the checksum.
  Bytes ReadCsp(int timeoutMs);
  // One iTalk package: the 22 header bytes, then data, checksum and end mark.
  Bytes ReadITalk(int timeoutMs);
  void Write(const Bytes& bytes);
  // Everything that arrives within timeoutMs.
  Bytes Drain(int timeoutMs);

  // Runs the script on a thread of its own; Join() (or the destructor) waits for it.
  void Serve(std::function<void(PtyPeer&)> script);
  void Join();

 private:
  // A header of headerSize bytes, then as many more as restOf reads from it.
  Bytes ReadFramed(std::size_t headerSize, std::size_t (*restOf)(const Bytes&), int timeoutMs);

  Platform::UniqueFd m_master;
  std::string m_path;
  std::thread m_script;
};

// Answers built by hand for the scripts.
Bytes CspPackage(std::uint8_t command, const Bytes& data, bool dataOnlyChecksum);
Bytes ITalkPackage(std::int16_t id, std::uint8_t command, const Bytes& data);
// The data part of an iTalk package read with ReadITalk (padding included).
Bytes ITalkData(const Bytes& package);

// Points "Port Names" COM<number> of the running program's settings file at path.
void NamePort(int number, const std::string& path);
void ForgetPort(int number);

}  // namespace Halvo::Testing
