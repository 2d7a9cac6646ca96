// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/LogFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <boost/scoped_array.hpp>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include "storage/LogVector.h"
#include "storage/LogWriter.h"
#include "toolkit/Diagnostics.h"

namespace Halvo::Storage {

// One load of a file: where its vector entries keep their elements, and what the parse found.
struct LoadContext {
  // The bytes of the file taken by one vector's elements; the defaulted ordering compares position
  // first, which the sort in CheckBlob relies on.
  struct Extent {
    std::uint64_t position;
    std::uint64_t bytes;
    friend auto operator<=>(const Extent&, const Extent&) = default;
  };
  // These point at the loading container's own members; each vector object keeps them so that it
  // can read its elements later.
  const std::string* fileName;
  const FileIdentity* identity;
  // The header's blob offset: the offsets in vector entries are relative to it.
  std::uint32_t blobStart;
  std::uint64_t fileSize;
  std::vector<Extent> vectors;  // where each vector entry's elements lie
  bool malformed = false;       // a value text did not read as its type
};

namespace {

using Writer = TLogWriter<unsigned char>;
using SwToolkit::CFile;

constexpr char kSeparator = Writer::kSeparator;

// The type tag of each stored value type, in the order of the dispatch tables.
template <class S>
constexpr const char* kTag = nullptr;
template <>
constexpr const char* kTag<int> = "@INTVALUE";
template <>
constexpr const char* kTag<unsigned int> = "@UINTVALUE";
template <>
constexpr const char* kTag<double> = "@FLOATVALUE";
template <>
constexpr const char* kTag<bool> = "@BOOLVALUE";
template <>
constexpr const char* kTag<std::string> = "@STRINGVALUE";
template <>
constexpr const char* kTag<TLogVector<int>> = "@INTVECTOR";
template <>
constexpr const char* kTag<TLogVector<unsigned int>> = "@UINTVECTOR";
template <>
constexpr const char* kTag<TLogVector<char>> = "@CHARVECTOR";
template <>
constexpr const char* kTag<TLogVector<unsigned char>> = "@BYTEVECTOR";
template <>
constexpr const char* kTag<TLogVector<short>> = "@SHORTVECTOR";
template <>
constexpr const char* kTag<TLogVector<unsigned short>> = "@WORDVECTOR";
template <>
constexpr const char* kTag<TLogVector<float>> = "@FLOATVECTOR";
template <>
constexpr const char* kTag<TLogVector<double>> = "@DOUBLEVECTOR";

// Compile-time lists of the stored types; TableOf expands them in this order, so each type's row
// index is its position in the list.
template <class... S>
struct TypeList {};
using ScalarTypes = TypeList<int, unsigned int, double, bool, std::string>;
using VectorTypes =
    TypeList<TLogVector<int>, TLogVector<unsigned int>, TLogVector<char>, TLogVector<unsigned char>,
             TLogVector<short>, TLogVector<unsigned short>, TLogVector<float>, TLogVector<double>>;

// Concatenates two type lists. Only its return type is used, through decltype, which puts the
// scalar types first and the vector types after them.
template <class... S, class... V>
constexpr TypeList<S..., V...> Join(TypeList<S...>, TypeList<V...>) {
  return {};
}
using AllTypes = decltype(Join(ScalarTypes{}, VectorTypes{}));

// ---- value texts, always in the classic locale

std::string_view SkipSpaces(std::string_view text) {
  // A text made only of blanks yields an empty view instead of a substr from npos.
  const auto first = text.find_first_not_of(" \t\n\v\f\r");
  return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

// Reads the number at the start of text into value and returns the text after it; a text
// that is no number gives 0 and nothing.
template <class N>
std::optional<std::string_view> ReadNumber(std::string_view text, N& value) {
  // from_chars accepts no leading whitespace, so it is stripped first; " 12 7" sets 12 and returns
  // " 7".
  text = SkipSpaces(text);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{}) {
    value = 0;
    return std::nullopt;
  }
  return text.substr(static_cast<std::size_t>(end - text.data()));
}

// Whether the rest of a value text is empty: anything else means the text was not written
// by a container.
bool AllRead(const std::optional<std::string_view>& rest) {
  // A missing rest (the number failed) counts as not read. Trailing blanks are allowed, so "5 "
  // reads whole but "5x" does not.
  return rest && SkipSpaces(*rest).empty();
}

// The value of the text; a text that does not read whole as an S marks the load malformed.
template <class S>
S ParseScalar(std::string_view text, LoadContext& context) {
  if constexpr (std::is_same_v<S, std::string>) {
    // A string value is the whole text after the name, spaces included, and never marks the load
    // malformed.
    return std::string(text);
  } else if constexpr (std::is_same_v<S, bool>) {
    // A bool is read as any integer, so "2" loads as true; saving writes it back as "1".
    long long value = 0;
    context.malformed = context.malformed || !AllRead(ReadNumber(text, value));
    return value != 0;
  } else {
    S value{};
    // The flag only ever turns on: one bad value marks the whole load, and ParseEntries then marks
    // the file damaged.
    context.malformed = context.malformed || !AllRead(ReadNumber(text, value));
    return value;
  }
}

template <class S>
std::string FormatScalar(const S& value) {
  if constexpr (std::is_same_v<S, std::string>) {
    return value;
  } else if constexpr (std::is_same_v<S, bool>) {
    return value ? "1" : "0";
  } else if constexpr (std::is_same_v<S, double>) {
    // Thirty significant digits is more than the 17 a double needs, so a saved value reads back as
    // the same double.
    char text[64];
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, 30);
    return std::string(text, result.ptr);
  } else {
    // Integers use std::to_string, which writes plain decimal digits that ReadNumber reads back.
    return std::to_string(value);
  }
}

// ---- the type-specific routines behind the dispatch tables

template <class S>
struct Codec {
  // Returns a newly allocated object that the container owns; Destroy frees it later through the
  // doomed table.
  static void* Load(std::string_view text, LoadContext& context) {
    return new S(ParseScalar<S>(text, context));
  }
  static void Save(Writer& writer, const std::string& key, const void* object) {
    writer.AddScalar(key, FormatScalar(*static_cast<const S*>(object)));
  }
};

template <class E>
struct Codec<TLogVector<E>> {
  // A vector whose text is not "count offset" or whose elements would lie beyond the end of
  // the file is damaged: no object.
  static void* Load(std::string_view text, LoadContext& context) {
    // Both numbers are u32. A negative text or one that is too large fails from_chars and marks
    // the load malformed.
    std::uint32_t count = 0;
    std::uint32_t blobOffset = 0;
    const auto rest = ReadNumber(text, count);
    if (!AllRead(rest ? ReadNumber(*rest, blobOffset) : rest)) {
      context.malformed = true;
      return nullptr;
    }
    // The sum and product are taken in 64 bits so neither can wrap. Example: blobStart 100, offset
    // 64 and 10 shorts give position 164 and 20 bytes.
    const std::uint64_t position = std::uint64_t{context.blobStart} + blobOffset;
    const std::uint64_t bytes = std::uint64_t{count} * sizeof(E);
    // An extent past the end of the file gives no object, and ParseEntry reports that the data
    // lies beyond its end.
    if (!LiesWithin(position, bytes, context.fileSize)) {
      return nullptr;
    }
    // Recorded for CheckBlob, which checks that the extents tile the blob exactly.
    context.vectors.push_back({position, bytes});
    // Only position and count are kept here; Fetch reads the elements from the file when they are
    // first needed.
    return new TLogVector<E>(context.fileName, context.identity, position, count);
  }
  static void Save(Writer& writer, const std::string& key, const void* object) {
    const auto& elements = static_cast<const TLogVector<E>*>(object)->Elements();
    // Elements() must already hold the elements. SaveTo fetches every vector before any Save
    // routine runs.
    writer.AddVector(key, elements.size(), elements.data(), elements.size() * sizeof(E));
  }
  static bool Fetch(void* object) { return static_cast<TLogVector<E>*>(object)->Fetch(); }
};

// Deletes through the real type, which a void* alone cannot do.
template <class S>
void Destroy(void* object) {
  delete static_cast<S*>(object);
}

// Each row pairs a tag with that type's routine. The four tables differ only in their routine, and
// each is looked up by the tag at the start of a key.
struct LoadedRow {
  const char* tag;
  void* (*routine)(std::string_view valueText, LoadContext& context);
  template <class S>
  static constexpr LoadedRow For() {
    return {kTag<S>, &Codec<S>::Load};
  }
};
struct SavedRow {
  const char* tag;
  void (*routine)(Writer& writer, const std::string& key, const void* object);
  template <class S>
  static constexpr SavedRow For() {
    return {kTag<S>, &Codec<S>::Save};
  }
};
struct DoomedRow {
  const char* tag;
  void (*routine)(void* object);
  template <class S>
  static constexpr DoomedRow For() {
    return {kTag<S>, &Destroy<S>};
  }
};
struct FetchedRow {
  const char* tag;
  bool (*routine)(void* object);
  template <class S>
  static constexpr FetchedRow For() {
    return {kTag<S>, &Codec<S>::Fetch};
  }
};

template <class Row, class... S>
constexpr std::array<Row, sizeof...(S)> TableOf(TypeList<S...>) {
  return {Row::template For<S>()...};
}

// Built at compile time from the type lists. fetched covers only the vector types, so a scalar tag
// is not found there and FetchVectors skips it.
constexpr auto loaded = TableOf<LoadedRow>(AllTypes{});
constexpr auto saved = TableOf<SavedRow>(AllTypes{});
constexpr auto doomed = TableOf<DoomedRow>(AllTypes{});
constexpr auto fetched = TableOf<FetchedRow>(VectorTypes{});

template <class Row, std::size_t N>
constexpr std::size_t ELEMENTS(const std::array<Row, N>&) {
  return N;
}

// Index of the row for tag, or the table's size when there is none.
template <class Row, std::size_t N>
std::size_t IndexOf(const std::array<Row, N>& table, std::string_view tag) {
  // A linear scan by string comparison over at most thirteen rows.
  for (std::size_t i = 0; i < N; ++i) {
    if (tag == table[i].tag) {
      return i;
    }
  }
  return N;
}

// The key up to its first space: "@INTVECTOR speed" gives "@INTVECTOR", and a key with no space is
// all tag.
std::string_view TagOf(std::string_view key) {
  return key.substr(0, key.find(' '));
}

void TraceUnknownTag(std::string_view tag) {
  DebugTrace() << "Unknown typeTag: " << tag << "\n";
}

// ---- typed access for Get and Set

template <class T>
struct Access {
  using Stored = T;
  // A scalar is copied straight out, so reading cannot fail once the key is found.
  static bool Read(void* object, T& out) {
    out = *static_cast<const T*>(object);
    return true;
  }
  static void Write(void* object, const T& value) { *static_cast<T*>(object) = value; }
  static void* Make(const T& value) { return new T(value); }
};

template <class E>
struct Access<std::vector<E>> {
  using Stored = TLogVector<E>;
  // Fetch reads the elements from the file on first use. If that fails, out is left untouched and
  // Get returns false.
  static bool Read(void* object, std::vector<E>& out) {
    auto& vector = *static_cast<Stored*>(object);
    if (!vector.Fetch()) {
      return false;
    }
    out = vector.Elements();
    return true;
  }
  static void Write(void* object, const std::vector<E>& value) {
    static_cast<Stored*>(object)->Replace(value);
  }
  static void* Make(const std::vector<E>& value) {
    // Held in a unique_ptr so that a throwing Replace frees it; release hands ownership to the
    // container.
    auto vector = std::make_unique<Stored>();
    vector->Replace(value);
    return vector.release();
  }
};

template <class T>
std::string KeyOf(std::string_view name) {
  // The tag comes from the stored type, so Set<std::vector<short>>("x", ...) uses the key
  // "@SHORTVECTOR x".
  return std::string(kTag<typename Access<T>::Stored>) + ' ' + std::string(name);
}

}  // namespace

LogFile::LogFile(std::string fileName) : fileName_(std::move(fileName)) {
  // An empty name binds the container to no file: nothing is loaded, and Save returns true without
  // writing.
  if (!fileName_.empty()) {
    Load();
  }
}

LogFile::~LogFile() {
  // Saves first, while every object still exists. The result is ignored here.
  Save();
  for (value_type& entry : entries_) {
    Doom(entry);
  }
}

template <LogValue T>
bool LogFile::Get(std::string_view name, T& out) {
  void* object = Find(KeyOf<T>(name));
  return object != nullptr && Access<T>::Read(object, out);
}

template <LogValue T>
void LogFile::Set(std::string_view name, const T& value) {
  std::string key = KeyOf<T>(name);
  // An existing value is overwritten in place and keeps its position in the entry order.
  if (void* object = Find(key)) {
    Access<T>::Write(object, value);
  } else {
    Append(key, Access<T>::Make(value));
  }
  // The key is remembered so that a merge in TakeOthersChanges keeps this value over another
  // process's.
  changed_.insert(std::move(key));
  dirty_ = true;
}

std::optional<std::size_t> LogFile::ByteCount(std::string_view name) const {
  void* object = Find(KeyOf<std::vector<unsigned char>>(name));
  if (object == nullptr) {
    return std::nullopt;
  }
  return static_cast<const TLogVector<unsigned char>*>(object)->Size();
}

bool LogFile::Save() {
  // The early checks come before the lock, so a damaged file is refused before anything is
  // written.
  if (fileName_.empty() || !dirty_) {
    return true;
  }
  if (!damage_.empty()) {
    return Refuse("the file is damaged (" + damage_ + ") and is kept as it is");
  }
  // Held until the new file is in place: another process's save of this folder waits, so
  // that the file read back below is still the one that is replaced.
  const Platform::UniqueFd lock = Platform::LockFolderOf(fileName_);
  // Runs under the lock, so the version merged here is the one the new file replaces.
  if (!TakeOthersChanges()) {
    return false;
  }
  ReplacingFile target(fileName_);
  if (!SaveTo(target)) {
    // A zero error from the target keeps whatever message SaveTo has already set.
    if (target.Error() != 0) {
      saveError_ = Platform::WriteFailureText(target.Error());
    }
    return false;
  }
  // The new file's identity becomes the baseline, so the next save sees only writes made after
  // this one.
  FileIdentity::Of(fileName_, identity_);
  return true;
}

bool LogFile::SaveTo(ISaveTarget& target) {
  // Elements still in the old file are needed for the new one; without them the old file
  // is the only copy, so it must stay.
  if (!VERIFY(FetchVectors())) {
    return Refuse("a track can no longer be read from the file");
  }
  Writer writer(fileName_);
  // Entries are written in container order. A tag with no save routine is traced and skipped, so
  // that entry is left out of the new file.
  for (const value_type& entry : entries_) {
    const std::string_view tag = TagOf(entry.first);
    const std::size_t j = IndexOf(saved, tag);
    if (!VERIFY(j < ELEMENTS(saved))) {
      TraceUnknownTag(tag);
      continue;
    }
    saved[j].routine(writer, entry.first, entry.second);
  }
  if (!VERIFY(writer.WriteTo(target))) {
    DebugTrace() << "Log file not saved: " << fileName_ << "\n";
    saveError_ = "the file could not be written";
    return false;
  }
  // Only a complete write clears the changed state, the set of changed keys and the last error.
  dirty_ = false;
  changed_.clear();
  saveError_.clear();
  return true;
}

bool LogFile::Refuse(std::string reason) {
  DebugTrace() << "Log file not saved: " << fileName_ << ": " << reason << "\n";
  saveError_ = std::move(reason);
  return false;
}

bool LogFile::TakeOthersChanges() {
  FileIdentity now;
  if (identity_ == FileIdentity{} || !FileIdentity::Of(fileName_, now) || now == identity_) {
    return true;  // a new file, nobody wrote it since, or it went: written anew
  }
  // Loads the current disk version into a second container. Nothing is stored into it, so its
  // destructor's Save returns at once and only frees the objects that were not taken.
  LogFile disk(fileName_);
  if (!disk.damage_.empty()) {
    return Refuse("another program left the file damaged (" + disk.damage_ + ")");
  }
  // Their elements must be in memory before their objects move here, because the file they lie in
  // is about to be replaced.
  if (!disk.FetchVectors()) {
    return Refuse("another program's version of the file cannot be read");
  }
  for (value_type& theirs : disk.entries_) {
    // A key stored here since the baseline keeps this container's value.
    if (changed_.contains(theirs.first)) {
      continue;
    }
    // Nulled in disk so that its destructor does not free the object now owned here.
    void* taken = std::exchange(theirs.second, nullptr);
    const auto mine = std::find_if(entries_.begin(), entries_.end(), [&](const value_type& entry) {
      return entry.first == theirs.first;
    });
    if (mine == entries_.end()) {
      Append(theirs.first, taken);
    } else {
      // The old object is freed, and the entry keeps its place with their value. Keys found only
      // here stay as they are.
      Doom(*mine);
      mine->second = taken;
    }
  }
  // What is still unread lay in the version loaded, which is gone.
  if (!FetchVectors()) {
    return Refuse("a track can no longer be read from the file");
  }
  // Their version becomes the baseline, as if it had been loaded.
  identity_ = disk.identity_;
  return true;
}

void LogFile::MarkDamaged(std::string reason) {
  // Only the first reason is kept and traced; later problems in the same load add nothing.
  if (damage_.empty()) {
    DebugTrace() << "Damaged log file: " << fileName_ << ": " << reason << "\n";
    damage_ = std::move(reason);
  }
}

void LogFile::Load() {
  CFile file;
  if (!file.open(fileName_, "rb")) {
    struct stat info {};
    // A name that exists but cannot be opened counts as loaded and damaged. A missing name leaves
    // an empty container that is not damaged.
    if (::lstat(fileName_.c_str(), &info) == 0) {
      loaded_ = true;
      MarkDamaged("not a file that can be read");
    }
    return;
  }
  loaded_ = true;
  LogFileHeader header;
  if (!VERIFY(file.identity(identity_)) || !VERIFY(file.read(&header, sizeof(header), 1))) {
    return MarkDamaged("shorter than its header");
  }
  if (!VERIFY(header.verify())) {
    return MarkDamaged("not a log file");
  }
  if (!VERIFY(header.offset() >= sizeof(header))) {
    return MarkDamaged("its header is wrong");
  }
  const std::size_t contentsSize = header.offset() - sizeof(header);
  // The text section cannot be longer than the file: no buffer beyond what the file holds.
  std::uint64_t fileSize = 0;
  if (!VERIFY(file.size(fileSize) && contentsSize <= fileSize - sizeof(header))) {
    return MarkDamaged("shorter than its header says");
  }
  LoadContext context{&fileName_, &identity_, header.offset(), fileSize, {}};
  if (contentsSize > 0) {
    // One extra byte holds a terminating NUL; the parse itself uses only the view of contentsSize
    // bytes.
    boost::scoped_array<char> buf(new char[contentsSize + 1]);
    if (!VERIFY(file.read(buf.get(), sizeof(char), contentsSize))) {
      return MarkDamaged("its entries cannot be read");
    }
    buf[contentsSize] = '\0';
    ParseEntries(std::string_view(buf.get(), contentsSize), context);
  }
  // Runs even when there is no text, so a file with no entries but with trailing bytes is marked
  // damaged.
  CheckBlob(context);
}

void LogFile::ParseEntries(std::string_view text, LoadContext& context) {
  // Text after the last separator is no entry.
  for (auto end = text.find(kSeparator); end != std::string_view::npos;
       end = text.find(kSeparator)) {
    // The piece excludes the separator, and remove_prefix consumes the piece together with its
    // separator.
    ParseEntry(text.substr(0, end), context);
    text.remove_prefix(end + 1);
  }
  if (!text.empty()) {
    MarkDamaged("its last entry is cut");
  }
  if (context.malformed) {
    MarkDamaged("a value is not a number");
  }
}

void LogFile::ParseEntry(std::string_view piece, LoadContext& context) {
  // Splits at the first two spaces only: "@INTVALUE count 5" gives tag "@INTVALUE", name "count"
  // and value "5", so a string value may itself contain spaces.
  const auto firstSpace = piece.find(' ');
  const std::string_view tag = piece.substr(0, firstSpace);
  const std::string_view rest =
      firstSpace == std::string_view::npos ? std::string_view{} : piece.substr(firstSpace + 1);
  const auto secondSpace = rest.find(' ');
  const std::string_view name = rest.substr(0, secondSpace);
  const std::string_view valueText =
      secondSpace == std::string_view::npos ? std::string_view{} : rest.substr(secondSpace + 1);

  const std::size_t i = IndexOf(loaded, tag);
  if (!VERIFY(i < ELEMENTS(loaded))) {
    TraceUnknownTag(tag);
    // An unknown tag drops this entry only; parsing goes on with the next one.
    return MarkDamaged("an entry of unknown type " + std::string(tag));
  }
  void* object = loaded[i].routine(valueText, context);
  if (!VERIFY(object)) {
    return MarkDamaged(context.malformed
                           ? "a value is not a number"
                           : "the data of " + std::string(name) + " lies beyond its end");
  }
  // The key is rebuilt from tag and name. If a key appears twice in the file, both entries are
  // appended and Find returns the first.
  Append(std::string(tag) + ' ' + std::string(name), object);
}

// A container writes its vectors back to back behind the text: a blob with a gap, an overlap
// or bytes that no entry claims was cut, or edited by hand.
void LogFile::CheckBlob(LoadContext& context) {
  // Sorting by position lets one pass check that each extent starts where the last one ended.
  // Example: blobStart 100 with extents of 40 and 8 bytes must end at a file size of 148.
  std::sort(context.vectors.begin(), context.vectors.end());
  std::uint64_t end = context.blobStart;
  for (const LoadContext::Extent& vector : context.vectors) {
    if (vector.position != end) {
      return MarkDamaged("its data does not match its entries");
    }
    end += vector.bytes;
  }
  if (end != context.fileSize) {
    MarkDamaged("its size does not match its entries");
  }
}

// A linear search in entry order; the first match wins.
void* LogFile::Find(std::string_view key) const {
  for (const value_type& entry : entries_) {
    if (entry.first == key) {
      return entry.second;
    }
  }
  return nullptr;
}

void LogFile::Append(std::string key, void* object) {
  value_type entry{std::move(key), object};
  try {
    // When full, the capacity grows to twice the size plus 16 (0 to 16, 16 to 48), so push_back
    // needs no allocation. If reserve throws, the object is freed before the rethrow so that it
    // does not leak.
    entries_.reserve(entries_.size() + 1 > entries_.capacity() ? 2 * entries_.size() + 16
                                                               : entries_.capacity());
  } catch (...) {
    Doom(entry);
    throw;
  }
  entries_.push_back(std::move(entry));  // room reserved: cannot throw
}

bool LogFile::FetchVectors() {
  bool complete = true;
  for (const value_type& entry : entries_) {
    const std::size_t i = IndexOf(fetched, TagOf(entry.first));
    // Every vector is tried even after one fails, so each unreadable vector is traced.
    if (i < ELEMENTS(fetched) && !fetched[i].routine(entry.second)) {
      DebugTrace() << "Vector not readable: " << entry.first << " in " << fileName_ << "\n";
      complete = false;
    }
  }
  return complete;
}

void LogFile::Doom(value_type& entry) {
  const std::string_view tag = TagOf(entry.first);
  const std::size_t j = IndexOf(doomed, tag);
  if (!VERIFY(j < ELEMENTS(doomed))) {
    TraceUnknownTag(tag);
    return;
  }
  doomed[j].routine(entry.second);
  // Nulled so that the entry no longer points to the freed object.
  entry.second = nullptr;
}

// The thirteen value types of a container.
#define HALVO_LOGFILE_VALUE_TYPE(T)                              \
  template bool LogFile::Get<T>(std::string_view name, T & out); \
  template void LogFile::Set<T>(std::string_view name, const T& value);
// Explicit instantiations of Get and Set for the thirteen types that LogValue admits, needed
// because the templates are defined only in this file.
HALVO_LOGFILE_VALUE_TYPE(int)
HALVO_LOGFILE_VALUE_TYPE(unsigned int)
HALVO_LOGFILE_VALUE_TYPE(double)
HALVO_LOGFILE_VALUE_TYPE(bool)
HALVO_LOGFILE_VALUE_TYPE(std::string)
HALVO_LOGFILE_VALUE_TYPE(std::vector<int>)
HALVO_LOGFILE_VALUE_TYPE(std::vector<unsigned int>)
HALVO_LOGFILE_VALUE_TYPE(std::vector<char>)
HALVO_LOGFILE_VALUE_TYPE(std::vector<unsigned char>)
HALVO_LOGFILE_VALUE_TYPE(std::vector<short>)
HALVO_LOGFILE_VALUE_TYPE(std::vector<unsigned short>)
HALVO_LOGFILE_VALUE_TYPE(std::vector<float>)
HALVO_LOGFILE_VALUE_TYPE(std::vector<double>)
#undef HALVO_LOGFILE_VALUE_TYPE

}  // namespace Halvo::Storage
