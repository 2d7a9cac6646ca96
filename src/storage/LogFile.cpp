#include "storage/LogFile.h"

#include <array>
#include <boost/scoped_array.hpp>
#include <charconv>
#include <cstdio>
#include <limits>
#include <memory>

#include "storage/LogVector.h"
#include "storage/LogWriter.h"
#include "toolkit/Diagnostics.h"

namespace Halvo::Storage {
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

template <class... S>
struct TypeList {};
using ScalarTypes = TypeList<int, unsigned int, double, bool, std::string>;
using VectorTypes =
    TypeList<TLogVector<int>, TLogVector<unsigned int>, TLogVector<char>, TLogVector<unsigned char>,
             TLogVector<short>, TLogVector<unsigned short>, TLogVector<float>, TLogVector<double>>;

template <class... S, class... V>
constexpr TypeList<S..., V...> Join(TypeList<S...>, TypeList<V...>) {
  return {};
}
using AllTypes = decltype(Join(ScalarTypes{}, VectorTypes{}));

// Where the vector entries of a file being loaded keep their elements.
struct VectorSource {
  const std::string* fileName;
  std::uint32_t blobStart;
  std::uint64_t fileSize;
};

// ---- value texts, always in the classic locale

std::string_view SkipSpaces(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\n\v\f\r");
  return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

// Reads the number at the start of text into value; returns the text after it. A text that
// is no number gives 0.
template <class N>
std::string_view ReadNumber(std::string_view text, N& value) {
  text = SkipSpaces(text);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{}) {
    value = 0;
    return {};
  }
  return text.substr(static_cast<std::size_t>(end - text.data()));
}

template <class S>
S ParseScalar(std::string_view text) {
  if constexpr (std::is_same_v<S, std::string>) {
    return std::string(text);
  } else if constexpr (std::is_same_v<S, bool>) {
    long long value = 0;
    ReadNumber(text, value);
    return value != 0;
  } else {
    S value{};
    ReadNumber(text, value);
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
    char text[64];
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, 30);
    return std::string(text, result.ptr);
  } else {
    return std::to_string(value);
  }
}

// ---- the type-specific routines behind the dispatch tables

template <class S>
struct Codec {
  static void* Load(std::string_view text, const VectorSource&) {
    return new S(ParseScalar<S>(text));
  }
  static void Save(Writer& writer, const std::string& key, const void* object) {
    writer.AddScalar(key, FormatScalar(*static_cast<const S*>(object)));
  }
};

template <class E>
struct Codec<TLogVector<E>> {
  // A vector whose elements would lie beyond the end of the file is damaged: no object.
  static void* Load(std::string_view text, const VectorSource& source) {
    std::uint32_t count = 0;
    std::uint32_t blobOffset = 0;
    ReadNumber(ReadNumber(text, count), blobOffset);
    const std::uint64_t position = std::uint64_t{source.blobStart} + blobOffset;
    if (!LiesWithin(position, std::uint64_t{count} * sizeof(E), source.fileSize)) {
      return nullptr;
    }
    return new TLogVector<E>(source.fileName, position, count);
  }
  static void Save(Writer& writer, const std::string& key, const void* object) {
    const auto& elements = static_cast<const TLogVector<E>*>(object)->Elements();
    writer.AddVector(key, elements.size(), elements.data(), elements.size() * sizeof(E));
  }
  static bool Fetch(void* object) { return static_cast<TLogVector<E>*>(object)->Fetch(); }
};

template <class S>
void Destroy(void* object) {
  delete static_cast<S*>(object);
}

struct LoadedRow {
  const char* tag;
  void* (*routine)(std::string_view valueText, const VectorSource& source);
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
  for (std::size_t i = 0; i < N; ++i) {
    if (tag == table[i].tag) {
      return i;
    }
  }
  return N;
}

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
    auto vector = std::make_unique<Stored>();
    vector->Replace(value);
    return vector.release();
  }
};

template <class T>
std::string KeyOf(std::string_view name) {
  return std::string(kTag<typename Access<T>::Stored>) + ' ' + std::string(name);
}

}  // namespace

LogFile::LogFile(std::string fileName) : fileName_(std::move(fileName)) {
  if (!fileName_.empty()) {
    Load();
  }
}

LogFile::~LogFile() {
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
  if (void* object = Find(key)) {
    Access<T>::Write(object, value);
  } else {
    Append(std::move(key), Access<T>::Make(value));
  }
  dirty_ = true;
}

bool LogFile::Save() {
  if (fileName_.empty() || !dirty_) {
    return true;
  }
  ReplacingFile target(fileName_);
  return SaveTo(target);
}

bool LogFile::SaveTo(ISaveTarget& target) {
  // Elements still in the old file are needed for the new one; without them the old file
  // is the only copy, so it must stay.
  if (!VERIFY(FetchVectors())) {
    return false;
  }
  Writer writer(fileName_);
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
    return false;
  }
  dirty_ = false;
  return true;
}

void LogFile::Load() {
  CFile file;
  if (!file.open(fileName_, "rb")) {
    return;
  }
  LogFileHeader header;
  if (!VERIFY(file.read(&header, sizeof(header), 1)) || !VERIFY(header.verify()) ||
      !VERIFY(header.offset() >= sizeof(header))) {
    return;
  }
  const std::size_t contentsSize = header.offset() - sizeof(header);
  if (contentsSize == 0) {
    return;
  }
  // The text section cannot be longer than the file: no buffer beyond what the file holds.
  std::uint64_t fileSize = 0;
  if (!VERIFY(file.size(fileSize) && contentsSize <= fileSize - sizeof(header))) {
    return;
  }
  boost::scoped_array<char> buf(new char[contentsSize + 1]);
  if (!VERIFY(file.read(buf.get(), sizeof(char), contentsSize))) {
    return;
  }
  buf[contentsSize] = '\0';
  ParseEntries(std::string_view(buf.get(), contentsSize), header.offset(), fileSize);
}

void LogFile::ParseEntries(std::string_view text, std::uint32_t blobStart, std::uint64_t fileSize) {
  // Text after the last separator is no entry.
  for (auto end = text.find(kSeparator); end != std::string_view::npos;
       end = text.find(kSeparator)) {
    ParseEntry(text.substr(0, end), blobStart, fileSize);
    text.remove_prefix(end + 1);
  }
}

void LogFile::ParseEntry(std::string_view piece, std::uint32_t blobStart, std::uint64_t fileSize) {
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
    return;
  }
  void* object = loaded[i].routine(valueText, VectorSource{&fileName_, blobStart, fileSize});
  if (!VERIFY(object)) {
    return;
  }
  Append(std::string(tag) + ' ' + std::string(name), object);
}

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
  entry.second = nullptr;
}

// The thirteen value types of a container.
#define HALVO_LOGFILE_VALUE_TYPE(T)                              \
  template bool LogFile::Get<T>(std::string_view name, T & out); \
  template void LogFile::Set<T>(std::string_view name, const T& value);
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
