// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

namespace Halvo::Communication {

// The bytes the reader thread received and nobody has read yet. A read waits for them with
// one time-out for the whole call, not per byte.
class ReadQueue {
 public:
  void push(const unsigned char* bytes, std::size_t count);
  // Copies up to count bytes from the front; returns how many arrived within timeoutMs.
  std::size_t read_front(unsigned char* dest, std::size_t count, unsigned long timeoutMs);
  void purge();
  std::size_t size() const;

 private:
  mutable std::mutex m_lock;
  std::condition_variable m_arrived;
  std::deque<unsigned char> m_bytes;
};

}  // namespace Halvo::Communication
