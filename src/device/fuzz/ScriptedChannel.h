// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/comm/CommPortAbs.h"

namespace R7Testing {

// The unit's side of an in-memory line: what it answers to each request, taken from a byte
// script (a fuzzer's input). Each answer starts with a selector byte that says what comes:
// nothing, raw bytes, a well-formed iTalk answer with arbitrary data, an error status, a
// memory answer that fits the request with arbitrary memory bytes, noise before an answer,
// or an answer with a wrong id. Well-formed answers get past the framing checks, so that the
// data reaches the layers above them. Once the script is used up the unit stays silent.
class AnswerScript {
 public:
  AnswerScript(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

  // The bytes the unit sends back for one request as written to the line.
  std::vector<std::uint8_t> AnswerTo(const std::uint8_t* request, std::size_t count);

  // A value below limit from the script (0 once it is used up).
  std::size_t Take(std::size_t limit);
  std::vector<std::uint8_t> TakeBytes(std::size_t count);

 private:
  std::uint8_t Next();

  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_used = 0;
};

// A comm port that is always there: writes go to the script, which queues the answer; reads
// take what is queued and never wait, so a time-out costs nothing.
class ScriptedChannel : public Halvo::Communication::CommPortAbs {
 public:
  explicit ScriptedChannel(AnswerScript* script) : m_script(script) {}
  ~ScriptedChannel() override = default;

  bool write(const unsigned char* data, std::size_t count) override;
  std::size_t read(unsigned char* dest, std::size_t count, unsigned long timeoutMs) override;
  bool open(const char* portName) override;
  bool probe(const char* portName) override;
  bool close() override;
  std::size_t bytesAvailable() override { return m_received.size() - m_readAt; }
  void purge() override { Forget(); }
  bool setRts(bool on) override { return !on; }
  bool setDtr(bool on) override { return !on; }
  bool getCts() override { return false; }
  bool getDsr() override { return false; }
  bool doConfigurate() override { return true; }
  bool doSetHandshaking() override { return true; }

 private:
  void Forget() {
    m_received.clear();
    m_readAt = 0;
  }

  AnswerScript* m_script;
  // The transport reads one byte at a time: the read bytes stay until the next purge or
  // write rather than being erased one by one.
  std::vector<std::uint8_t> m_received;
  std::size_t m_readAt = 0;
};

}  // namespace R7Testing
