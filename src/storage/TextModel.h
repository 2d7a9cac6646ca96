#pragma once

#include <cstddef>
#include <cstring>
#include <string>

#include "storage/ValueModel.h"

namespace Halvo::ModelToolkit {

class IText {
 public:
  virtual ~IText() = default;
  // Copies the text into buffer, cut to size - 1 characters and ended by a NUL.
  virtual void Get(char* buffer, std::size_t size) = 0;
  // Takes a NUL-terminated text; null counts as the empty text.
  virtual void Set(const char* text) = 0;
  // The whole text.
  virtual std::string Text() = 0;
};

class ITextModel : public IText {
 public:
  // Sent after every set, whether the validator accepted the text or not.
  struct Event {
    ITextModel* model;
  };
  using Observer = SwToolkit::IObserver<const Event&>;

  virtual void Attach(Observer* observer) = 0;
  virtual void Detach(Observer* observer) = 0;
};

template <class LockPolicy = SwToolkit::NullType>
class TTextModelAbs : public TObservedModel<ITextModel, LockPolicy> {
 public:
  using Validator = std::function<bool(const std::string&)>;

  void Get(char* buffer, std::size_t size) override {
    if (size == 0) {
      return;
    }
    const std::string text = this->Text();
    const std::size_t length = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
  }

  void Set(const char* text) override {
    const std::string value = text != nullptr ? text : "";
    {
      SwToolkit::TLock<LockPolicy> guard(this->lock_);
      if (this->Validate(value)) {
        this->Store(value);
      }
    }
    this->NotifyObservers();
  }

  void SetValidator(Validator validator) { validator_ = std::move(validator); }

 protected:
  virtual bool Validate(const std::string& text) { return !validator_ || validator_(text); }
  virtual void Store(const std::string& text) = 0;

 private:
  Validator validator_;
};

}  // namespace Halvo::ModelToolkit
