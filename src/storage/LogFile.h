// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "storage/CFile.h"
#include "storage/SaveTarget.h"

namespace Halvo::Storage {

template <class T, class... U>
concept OneOf = (std::same_as<T, U> || ...);

// Scalar value types of a container: "@INTVALUE", "@UINTVALUE", "@FLOATVALUE", "@BOOLVALUE",
// "@STRINGVALUE".
template <class T>
concept LogScalar = OneOf<T, int, unsigned int, double, bool, std::string>;

// Element types of the vector values: "@INTVECTOR", "@UINTVECTOR", "@CHARVECTOR",
// "@BYTEVECTOR", "@SHORTVECTOR", "@WORDVECTOR", "@FLOATVECTOR", "@DOUBLEVECTOR".
template <class T>
concept LogElement =
    OneOf<T, int, unsigned int, char, unsigned char, short, unsigned short, float, double>;

template <class T>
struct IsLogVector : std::false_type {};
template <LogElement E>
struct IsLogVector<std::vector<E>> : std::true_type {};

template <class T>
concept LogValue = LogScalar<T> || IsLogVector<T>::value;

struct LoadContext;

// A typed key/value container kept in one file:
//
//   "$TMF", offset of the blob (u32 LE), text section, blob
//
// The text section holds one entry per value, each ended by the byte 0x1E: "tag name value"
// for a scalar, "tag name count blobOffset" for a vector, whose elements lie in the blob as
// their little-endian memory image. Numbers are written in the classic locale, doubles with
// 30 significant digits. Vector elements are read from the file only when asked for.
//
// A key is the type tag, a space and the name, so the same name under two tags gives two
// values. Names must not contain spaces, and string values must not contain the byte 0x1E.
// Problems with a file never stop the program: they are written to the error log and the
// container keeps what it could read. A file that did not load whole is damaged and is never
// written over: its owner sets it aside, since it may hold the only copy of a track.
//
// Several processes may keep the same file (a download and an export at once): a save takes
// over what another process stored since the load under every key this container did not
// change, so that neither undoes the other.
class LogFile {
 public:
  // Key and owned value object; the type tag at the start of the key says what it points to.
  using value_type = std::pair<std::string, void*>;

  // Binds the container to the file and loads it. A missing file gives an empty container;
  // an empty name binds it to no file at all.
  explicit LogFile(std::string fileName);
  // Saves, then destroys the values.
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // Copies the value stored under name into out and returns true; false (out untouched) when
  // there is none or its vector elements cannot be read from the file.
  template <LogValue T>
  bool Get(std::string_view name, T& out);

  // Stores value under name: replaces an existing value in place, otherwise appends a new
  // entry. Marks the container changed, even when the value is equal to the stored one.
  template <LogValue T>
  void Set(std::string_view name, const T& value);

  // Elements of the byte vector stored under name, read from the file or not.
  std::optional<std::size_t> ByteCount(std::string_view name) const;

  // Writes the file when the container is bound to one and changed since load or the last
  // save. The file is replaced only by a complete, flushed new file; on failure the old file
  // stays, the container stays changed, the failure is written to the error log and
  // SaveError() says why. Returns false exactly then. A damaged file is not written over.
  bool Save();
  // Writes the whole container to target, changed or not; on success the container counts as
  // saved. Save() calls this with a ReplacingFile of the bound file.
  bool SaveTo(ISaveTarget& target);
  // Forgets the changes since load or the last save: nothing is written unless a value is
  // stored again. The values in memory stay as they are.
  void Discard() {
    dirty_ = false;
    changed_.clear();
  }

  const std::string& FileName() const { return fileName_; }
  bool Dirty() const { return dirty_; }
  // Whether there was a file to load.
  bool Loaded() const { return loaded_; }
  // The first reason why the file did not load whole; empty when it did or there was none.
  const std::string& Damage() const { return damage_; }
  // Why the last save failed, in words for the user.
  const std::string& SaveError() const { return saveError_; }
  // The entries in file order, then in the order new keys were stored.
  const std::vector<value_type>& Entries() const { return entries_; }

 private:
  void Load();
  void ParseEntries(std::string_view text, LoadContext& context);
  void ParseEntry(std::string_view piece, LoadContext& context);
  void CheckBlob(LoadContext& context);
  void MarkDamaged(std::string reason);
  bool TakeOthersChanges();
  bool Refuse(std::string reason);
  void* Find(std::string_view key) const;
  void Append(std::string key, void* object);
  bool FetchVectors();
  void Doom(value_type& entry);

  std::string fileName_;
  bool dirty_ = false;
  std::vector<value_type> entries_;
  bool loaded_ = false;
  FileIdentity identity_;          // of the version loaded or last saved
  std::set<std::string> changed_;  // keys stored since then
  std::string damage_;
  std::string saveError_;
};

}  // namespace Halvo::Storage
