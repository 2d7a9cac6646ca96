// SPDX-License-Identifier: LGPL-3.0-or-later
#include "platform/comm/ReadQueue.h"

#include <algorithm>
#include <chrono>

namespace Halvo::Communication {

void ReadQueue::push(const unsigned char* bytes, std::size_t count) {
  if (count == 0) {
    return;
  }
  {
    std::lock_guard lock(m_lock);
    m_bytes.insert(m_bytes.end(), bytes, bytes + count);
  }
  // Notified after the lock is released, so woken readers can take it at once; every waiting
  // reader is woken.
  m_arrived.notify_all();
}

std::size_t ReadQueue::read_front(unsigned char* dest, std::size_t count, unsigned long timeoutMs) {
  // The deadline is fixed once, so each wait in the loop gets only what remains of timeoutMs.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::size_t copied = 0;
  std::unique_lock lock(m_lock);
  while (copied < count) {
    // The predicate form returns false only when the deadline passed with the queue still empty;
    // with timeoutMs 0 the call returns at once with whatever was queued.
    if (!m_arrived.wait_until(lock, deadline, [this] { return !m_bytes.empty(); })) {
      break;
    }
    const std::size_t n = std::min(count - copied, m_bytes.size());
    std::copy_n(m_bytes.begin(), n, dest + copied);
    m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(n));
    copied += n;
  }
  return copied;
}

void ReadQueue::purge() {
  std::lock_guard lock(m_lock);
  m_bytes.clear();
}

std::size_t ReadQueue::size() const {
  std::lock_guard lock(m_lock);
  return m_bytes.size();
}

}  // namespace Halvo::Communication
