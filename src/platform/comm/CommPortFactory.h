// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace Halvo::Communication {

// The process-wide maker of one abstract product. Whoever owns the platform registers a
// creator before the first product is asked for; until then Create() gives null.
template <class Abs>
class TAbstractFactory {
 public:
  using Creator = std::function<std::unique_ptr<Abs>()>;

  static TAbstractFactory& Instance() {
    static TAbstractFactory factory;
    return factory;
  }

  // Replaces the creator; returns the previous one.
  Creator Register(Creator creator) {
    std::lock_guard lock(m_lock);
    return std::exchange(m_creator, std::move(creator));
  }

  std::unique_ptr<Abs> Create() const {
    Creator creator;
    {
      std::lock_guard lock(m_lock);
      creator = m_creator;
    }
    return creator ? creator() : nullptr;
  }

 private:
  TAbstractFactory() = default;

  mutable std::mutex m_lock;
  Creator m_creator;
};

// A creator that makes a Concrete with new, passing it copies of the given arguments.
template <class Concrete, class Abs>
struct TNewFactory {
  template <class... Args>
  static typename TAbstractFactory<Abs>::Creator Bind(Args... args) {
    return [args...]() -> std::unique_ptr<Abs> { return std::make_unique<Concrete>(args...); };
  }
};

}  // namespace Halvo::Communication
