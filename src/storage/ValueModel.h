// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <utility>

#include "toolkit/Events.h"
#include "toolkit/NullType.h"

// Value models: a value with get and set, an optional validator, and observers that hear of
// every set. The grid, the exporter and the device manager reach a log's fields this way.
namespace Halvo::ModelToolkit {

template <class T>
class IValue {
 public:
  virtual ~IValue() = default;
  virtual T Get() = 0;
  virtual void Set(const T& value) = 0;
};

template <class T>
class IValueModel : public IValue<T> {
 public:
  // Sent after every set, whether the validator accepted the value or not.
  struct Event {
    IValueModel<T>* model;
  };
  using Observer = SwToolkit::IObserver<const Event&>;

  // Observers are called in the order they were attached. They are not owned.
  virtual void Attach(Observer* observer) = 0;
  virtual void Detach(Observer* observer) = 0;
};

// What the value and text models share: the observers, and a set that stores only a valid
// value and announces every set.
template <class Interface, class V, class LockPolicy>
class TModelAbs : public Interface {
 public:
  using Event = typename Interface::Event;
  using Observer = typename Interface::Observer;
  using Validator = std::function<bool(const V&)>;

  void Attach(Observer* observer) override {
    SwToolkit::TLock<LockPolicy> guard(lock_);
    publisher_.Subscribe(observer);
  }
  void Detach(Observer* observer) override {
    SwToolkit::TLock<LockPolicy> guard(lock_);
    publisher_.Unsubscribe(observer);
  }

  // Without a validator every value is valid.
  void SetValidator(Validator validator) { validator_ = std::move(validator); }

 protected:
  virtual bool Validate(const V& value) { return !validator_ || validator_(value); }
  virtual void Store(const V& value) = 0;

  // Stores the value if it is valid, then tells the observers in every case.
  void Assign(const V& value) {
    {
      SwToolkit::TLock<LockPolicy> guard(lock_);
      if (Validate(value)) {
        Store(value);
      }
    }
    publisher_.Notify(Event{this});
  }

 private:
  LockPolicy lock_;
  SwToolkit::TPublisher<const Event&> publisher_;
  Validator validator_;
};

template <class T, class LockPolicy = SwToolkit::NullType>
class TValueModelAbs : public TModelAbs<IValueModel<T>, T, LockPolicy> {
 public:
  void Set(const T& value) override { this->Assign(value); }
};

}  // namespace Halvo::ModelToolkit
