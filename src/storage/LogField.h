// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "storage/LogFile.h"
#include "storage/TimeType.h"

namespace Halvo::Storage {

// A value of a log that is read from its container on first use and written back on flush
// only when it was changed.
class ILogField {
 public:
  // Writes the value into the container if it was changed.
  virtual void Flush() = 0;
  virtual ~ILogField() = default;
  // Forgets the value read from the container unless it was changed, so that the next get
  // reads it again: a save may have taken over another process's value.
  virtual void Unload() = 0;
  // Drops a change not written to the container yet.
  virtual void Discard() = 0;
};

// How a field's value is kept in the container.
template <class V>
struct FieldCodec {
  static bool Read(LogFile& file, const std::string& key, V& value) { return file.Get(key, value); }
  static void Write(LogFile& file, const std::string& key, const V& value) { file.Set(key, value); }
};

// A time is its 14-byte image in a byte vector; any other length counts as absent.
template <>
struct FieldCodec<SwToolkit::time_type> {
  using Image = SwToolkit::time_type::Image;
  static bool Read(LogFile& file, const std::string& key, SwToolkit::time_type& value) {
    std::vector<unsigned char> bytes;
    if (!file.Get(key, bytes) || bytes.size() != SwToolkit::time_type::kImageSize) {
      return false;
    }
    value = SwToolkit::time_type::FromImage(bytes.data());
    return true;
  }
  static void Write(LogFile& file, const std::string& key, const SwToolkit::time_type& value) {
    const Image image = value.ToImage();
    file.Set(key, std::vector<unsigned char>(image.begin(), image.end()));
  }
};

// Records are kept back to back in a byte vector; a length that is not a whole number of
// records counts as absent.
template <class R>
struct FieldCodec<std::vector<R>> {
  static_assert(std::is_trivially_copyable_v<R>);
  static bool Read(LogFile& file, const std::string& key, std::vector<R>& value) {
    std::vector<unsigned char> bytes;
    if (!file.Get(key, bytes) || bytes.size() % sizeof(R) != 0) {
      return false;
    }
    std::vector<R> records(bytes.size() / sizeof(R));
    if (!bytes.empty()) {
      std::memcpy(records.data(), bytes.data(), bytes.size());
    }
    value = std::move(records);
    return true;
  }
  static void Write(LogFile& file, const std::string& key, const std::vector<R>& value) {
    const auto* first = reinterpret_cast<const unsigned char*>(value.data());
    file.Set(key, std::vector<unsigned char>(first, first + value.size() * sizeof(R)));
  }
};

class LogBase;

// A field holding a V under one key of its log's container.
template <class V>
class TLogField : public ILogField {
 public:
  // The field joins its log's list, which fixes the order of writing back.
  TLogField(LogBase& log, std::string key);
  TLogField(const TLogField&) = delete;
  TLogField& operator=(const TLogField&) = delete;

  // The value; the default value (0, empty, zero time) while the container has none.
  const V& Get() {
    if (!loaded_) {
      loaded_ = FieldCodec<V>::Read(file_, key_, value_);
    }
    return value_;
  }

  // Replaces the value; it is written to the container at the next flush, even if equal.
  void Store(V value) {
    value_ = std::move(value);
    loaded_ = true;
    dirty_ = true;
  }

  void Flush() override {
    if (dirty_) {
      FieldCodec<V>::Write(file_, key_, value_);
      dirty_ = false;
      loaded_ = true;
    }
  }

  void Unload() override { loaded_ = loaded_ && dirty_; }
  void Discard() override {
    dirty_ = false;
    loaded_ = false;
  }

  const std::string& Key() const { return key_; }

 private:
  LogFile& file_;
  std::string key_;
  bool loaded_ = false;
  V value_{};
  bool dirty_ = false;
};

template <class T>
class TScalarField : public TLogField<T> {
 public:
  using TLogField<T>::TLogField;
};

template <class T>
class TVectorField : public TLogField<std::vector<T>> {
 public:
  using TLogField<std::vector<T>>::TLogField;
};

// A log held in memory: its container and the fields that read and write it.
class LogBase {
 public:
  // Opens (loads) the container of the file; the fields stay unread.
  explicit LogBase(const std::string& filePath) : file_(filePath) {}
  virtual ~LogBase() = default;
  LogBase(const LogBase&) = delete;
  LogBase& operator=(const LogBase&) = delete;

  // Flushes every field in the order they were created, then saves the container; false
  // when the file could not be written (the log stays unsaved, see LogFile::Save).
  virtual bool Save() {
    for (ILogField* field : fields_) {
      field->Flush();
    }
    if (!file_.Save()) {
      return false;
    }
    for (ILogField* field : fields_) {
      field->Unload();
    }
    return true;
  }

  // Drops every change not saved yet: nothing is written back unless something is set again.
  void Discard() {
    for (ILogField* field : fields_) {
      field->Discard();
    }
    file_.Discard();
  }

  void AddField(ILogField* field) { fields_.push_back(field); }
  LogFile& File() { return file_; }
  const LogFile& File() const { return file_; }

 private:
  LogFile file_;
  std::vector<ILogField*> fields_;
};

template <class V>
TLogField<V>::TLogField(LogBase& log, std::string key) : file_(log.File()), key_(std::move(key)) {
  log.AddField(this);
}

}  // namespace Halvo::Storage
