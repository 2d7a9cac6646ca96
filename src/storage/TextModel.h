// SPDX-License-Identifier: GPL-3.0-or-later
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
class TTextModelAbs : public TModelAbs<ITextModel, std::string, LockPolicy> {
 public:
  void Get(char* buffer, std::size_t size) override {
    if (size == 0) {
      return;
    }
    const std::string text = this->Text();
    const std::size_t length = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
  }

  void Set(const char* text) override { this->Assign(text != nullptr ? text : ""); }
};

}  // namespace Halvo::ModelToolkit
