// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "storage/LogField.h"
#include "storage/TextModel.h"
#include "storage/ValueModel.h"

// Models bound to the fields of a log: set stores into the field, get reads it (from the
// container on first use).
namespace Halvo::ModelToolkit {

// Adapts a log field to the value model: Get reads the field, which loads from its container on
// first use, and Store leaves the new value for the log's next save to write.
template <class V, class Field, class LockPolicy>
class TFieldValueModel : public TValueModelAbs<V, LockPolicy> {
 public:
  explicit TFieldValueModel(Field& field) : field_(field) {}
  V Get() override { return field_.Get(); }

 protected:
  void Store(const V& value) override { field_.Store(value); }

 private:
  // Held by reference, so the field, and the log it belongs to, must outlive the model.
  Field& field_;
};

template <class T, class LockPolicy = SwToolkit::NullType>
class TScalarFieldValueModel : public TFieldValueModel<T, Storage::TScalarField<T>, LockPolicy> {
 public:
  using TFieldValueModel<T, Storage::TScalarField<T>, LockPolicy>::TFieldValueModel;
};

template <class T, class LockPolicy = SwToolkit::NullType>
class TVectorFieldValueModel
    : public TFieldValueModel<std::vector<T>, Storage::TVectorField<T>, LockPolicy> {
 public:
  using TFieldValueModel<std::vector<T>, Storage::TVectorField<T>, LockPolicy>::TFieldValueModel;
};

// The text model of a string field: Text returns the field's current value, and Store replaces it
// and marks it to be written even when it is unchanged.
template <class LockPolicy = SwToolkit::NullType>
class TScalarFieldTextModel : public TTextModelAbs<LockPolicy> {
 public:
  explicit TScalarFieldTextModel(Storage::TScalarField<std::string>& field) : field_(field) {}
  std::string Text() override { return field_.Get(); }

 protected:
  void Store(const std::string& text) override { field_.Store(text); }

 private:
  Storage::TScalarField<std::string>& field_;
};

}  // namespace Halvo::ModelToolkit
