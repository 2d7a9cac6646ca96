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

// The observer list shared by the value and text models.
template <class Interface, class LockPolicy>
class TObservedModel : public Interface {
 public:
  using Event = typename Interface::Event;
  using Observer = typename Interface::Observer;

  void Attach(Observer* observer) override {
    SwToolkit::TLock<LockPolicy> guard(lock_);
    publisher_.Subscribe(observer);
  }
  void Detach(Observer* observer) override {
    SwToolkit::TLock<LockPolicy> guard(lock_);
    publisher_.Unsubscribe(observer);
  }

 protected:
  void NotifyObservers() { publisher_.Notify(Event{this}); }

  LockPolicy lock_;

 private:
  SwToolkit::TPublisher<const Event&> publisher_;
};

template <class T, class LockPolicy = SwToolkit::NullType>
class TValueModelAbs : public TObservedModel<IValueModel<T>, LockPolicy> {
 public:
  using Validator = std::function<bool(const T&)>;

  // Stores the value if it is valid, then tells the observers in every case.
  void Set(const T& value) override {
    {
      SwToolkit::TLock<LockPolicy> guard(this->lock_);
      if (this->Validate(value)) {
        this->Store(value);
      }
    }
    this->NotifyObservers();
  }

  // Without a validator every value is valid.
  void SetValidator(Validator validator) { validator_ = std::move(validator); }

 protected:
  virtual bool Validate(const T& value) { return !validator_ || validator_(value); }
  virtual void Store(const T& value) = 0;

 private:
  Validator validator_;
};

}  // namespace Halvo::ModelToolkit
