// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <algorithm>
#include <list>
#include <type_traits>
#include <utility>

#include "toolkit/NullType.h"

namespace Halvo::SwToolkit {

template <class Arg>
class IObserver {
 public:
  virtual void Notify(Arg event) = 0;
  virtual ~IObserver() = default;
};

// Fans one event out to its observers in subscription order. A publisher is itself an
// observer so that it can be chained behind another publisher.
template <class Arg>
class TPublisher : public IObserver<Arg> {
 public:
  void Notify(Arg event) override {
    for (IObserver<Arg>* observer : observers_) {
      observer->Notify(event);
    }
  }

  void Subscribe(IObserver<Arg>* observer) {
    TLock<NullType> lock;
    observers_.push_back(observer);
  }

  void Unsubscribe(IObserver<Arg>* observer) {
    TLock<NullType> lock;
    observers_.remove(observer);
  }

  std::size_t Count() const { return observers_.size(); }

 private:
  std::list<IObserver<Arg>*> observers_;
};

template <class Arg, class LockPolicy>
class TEvent {
 public:
  using ArgType = Arg;
  using PublisherType = TPublisher<Arg>;
};

template <class V, class LockPolicy = NullType>
class TValueEvent : public TEvent<const TValueEvent<V, LockPolicy>&, LockPolicy> {
 public:
  using ValueType = V;
  using Arg = const TValueEvent<V, LockPolicy>&;

  // Constructing an event is raising it: every observer has seen it before this returns.
  explicit TValueEvent(V value) : value_(std::move(value)) {
    TLock<LockPolicy> lock;
    Publisher().Notify(*this);
  }

  const V& Value() const { return value_; }
  const V* operator->() const { return &value_; }

  // The one publisher of this event type, created on first use and kept until exit.
  static TPublisher<Arg>& Publisher() {
    static TPublisher<Arg> publisher;
    return publisher;
  }

 private:
  V value_;
};

// A raising class names the TValueEvent it publishes as EventType; a TValueEvent names itself.
template <class E, class = void>
struct EventTypeOf {
  using type = E;
};
template <class E>
struct EventTypeOf<E, std::void_t<typename E::EventType>> {
  using type = typename E::EventType;
};

template <class E>
struct IsValueEvent : std::false_type {};
template <class V, class LockPolicy>
struct IsValueEvent<TValueEvent<V, LockPolicy>> : std::true_type {};

// Raises an event: every observer has seen it before this returns. E names a raising class
// (built from the arguments), a TValueEvent (built from a payload made of the arguments) or a
// plain payload record (published as TValueEvent<E>), as in Raise<ev_DeviceLost>(3, 10).
template <class E, class... A>
void Raise(A&&... args) {
  if constexpr (!std::is_same_v<typename EventTypeOf<E>::type, E>) {
    E raised(std::forward<A>(args)...);
  } else if constexpr (IsValueEvent<E>::value) {
    E raised(typename E::ValueType{std::forward<A>(args)...});
  } else {
    TValueEvent<E> raised(E{std::forward<A>(args)...});
  }
}

template <class T, class Arg>
class TMemberObserverProxy : public IObserver<Arg> {
 public:
  using Handler = void (T::*)(Arg);

  TMemberObserverProxy(T* target, Handler handler) : target_(target), handler_(handler) {}
  void Notify(Arg event) override { (target_->*handler_)(event); }

 private:
  T* target_;
  Handler handler_;
};

// Subscribed exactly for its own lifetime.
template <class T, class E>
class TValueEventObserverProxy
    : public TMemberObserverProxy<T, const typename EventTypeOf<E>::type&> {
 public:
  using Event = typename EventTypeOf<E>::type;
  using Base = TMemberObserverProxy<T, const Event&>;

  TValueEventObserverProxy(T* target, typename Base::Handler handler) : Base(target, handler) {
    Event::Publisher().Subscribe(this);
  }
  ~TValueEventObserverProxy() override { Event::Publisher().Unsubscribe(this); }

  TValueEventObserverProxy(const TValueEventObserverProxy&) = delete;
  TValueEventObserverProxy& operator=(const TValueEventObserverProxy&) = delete;
};

}  // namespace Halvo::SwToolkit
