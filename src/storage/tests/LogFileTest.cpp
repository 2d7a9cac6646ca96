// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/LogFile.h"

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "storage/tests/StorageTestSupport.h"

namespace Halvo::Storage {
namespace {

using namespace Testing;

// The record separator ends each text entry in a container.
constexpr char RS = '\x1E';

// One value of every type tag; the blob holds the vectors back to back in entry order.
struct AllTagsFixture {
  // The entry text, one "@TAG NAME value" entry per record.
  std::string text;
  // The binary section that the vector entries point into.
  Bytes blob;

  AllTagsFixture() {
    // A vector entry's value is its element count followed by its byte offset into the blob. IV
    // holds 2 ints at offset 0, which take 8 bytes, so UV starts at 8. CV (4 bytes for UV) then
    // starts at 12, BV at 15, SV at 17, WV at 21, FV at 23 and DV at 27, and the blob ends at 35.
    // The string keeps its double space because everything after the name is the value.
    text = std::string("@INTVALUE I -42") + RS + "@UINTVALUE U 4000000000" + RS +
           "@FLOATVALUE F 2.5" + RS + "@BOOLVALUE B 1" + RS + "@STRINGVALUE S two  words here" +
           RS + "@INTVECTOR IV 2 0" + RS + "@UINTVECTOR UV 1 8" + RS + "@CHARVECTOR CV 3 12" + RS +
           "@BYTEVECTOR BV 2 15" + RS + "@SHORTVECTOR SV 2 17" + RS + "@WORDVECTOR WV 1 21" + RS +
           "@FLOATVECTOR FV 1 23" + RS + "@DOUBLEVECTOR DV 1 27" + RS;
    AppendImage(blob, std::int32_t{-1});
    AppendImage(blob, std::int32_t{7});
    AppendImage(blob, std::uint32_t{0xDEADBEEF});
    blob.insert(blob.end(), {'a', 'b', 'c'});
    blob.insert(blob.end(), {0x00, 0xFF});
    AppendImage(blob, std::int16_t{-2});
    AppendImage(blob, std::int16_t{300});
    AppendImage(blob, std::uint16_t{65535});
    AppendImage(blob, 1.5f);
    AppendImage(blob, -0.25);
  }
  Bytes File() const { return Container(text, blob); }
};

// The value is preset to the fallback, so a test can see whether Get overwrote it. Get must also
// report success.
template <class T>
T GetOr(LogFile& file, const std::string& name, T fallback = T{}) {
  T value = fallback;
  EXPECT_TRUE(file.Get(name, value)) << name;
  return value;
}

using LogFileTest = StorageTest;

TEST_F(LogFileTest, HandBuiltFileWithAllThirteenTagsLoadsEveryValue) {
  const std::string path = PathOf("all.dat");
  WriteBytes(path, AllTagsFixture().File());

  LogFile file(path);
  EXPECT_EQ(GetOr<int>(file, "I"), -42);
  EXPECT_EQ(GetOr<unsigned>(file, "U"), 4000000000u);
  EXPECT_EQ(GetOr<double>(file, "F"), 2.5);
  EXPECT_TRUE(GetOr<bool>(file, "B"));
  EXPECT_EQ(GetOr<std::string>(file, "S"), "two  words here");
  EXPECT_EQ(GetOr<std::vector<int>>(file, "IV"), (std::vector<int>{-1, 7}));
  EXPECT_EQ(GetOr<std::vector<unsigned>>(file, "UV"), (std::vector<unsigned>{0xDEADBEEF}));
  EXPECT_EQ(GetOr<std::vector<char>>(file, "CV"), (std::vector<char>{'a', 'b', 'c'}));
  EXPECT_EQ(GetOr<std::vector<unsigned char>>(file, "BV"), (Bytes{0x00, 0xFF}));
  EXPECT_EQ(GetOr<std::vector<short>>(file, "SV"), (std::vector<short>{-2, 300}));
  EXPECT_EQ(GetOr<std::vector<unsigned short>>(file, "WV"), (std::vector<unsigned short>{65535}));
  EXPECT_EQ(GetOr<std::vector<float>>(file, "FV"), (std::vector<float>{1.5f}));
  EXPECT_EQ(GetOr<std::vector<double>>(file, "DV"), (std::vector<double>{-0.25}));

  // The type fixes the tag: the same name under another tag is another value.
  int notThere = 99;
  // Get looks up the tag that matches the requested type. An int asks for INTVALUE S, which does
  // not exist, so the result is false and the variable keeps 99.
  EXPECT_FALSE(file.Get("S", notThere));
  EXPECT_EQ(notThere, 99);
  EXPECT_TRUE(ErrorLog().empty());
}

// Setting an equal int and saving reproduces the file byte for byte, even though no vector was
// ever read. The blob is carried over from the loaded file.
TEST_F(LogFileTest, StoringAnEqualValueRewritesTheFileByteForByteWithUnreadVectors) {
  const std::string path = PathOf("all.dat");
  const Bytes original = AllTagsFixture().File();
  WriteBytes(path, original);
  const ino_t before = InodeOf(path);

  {
    LogFile file(path);
    file.Set("I", -42);  // no vector was read before this save
    // Set marks the container dirty even when the new value equals the stored one.
    EXPECT_TRUE(file.Dirty());
    EXPECT_TRUE(file.Save());
    EXPECT_FALSE(file.Dirty());
  }
  // A new inode shows that the save replaces the file instead of writing into the old one.
  EXPECT_NE(InodeOf(path), before);
  EXPECT_EQ(ReadBytes(path), original);
}

// The values are written when the container goes out of scope, in the order they were first set.
// Ints and unsigned values are written in decimal. Doubles use %.30g, so 1.0 appears as "1". Bools
// are written as 1 and 0, and strings are written raw.
TEST_F(LogFileTest, ValuesAreWrittenInTheClassicFormats) {
  const std::string path = PathOf("formats.dat");
  {
    LogFile file(path);
    file.Set("MIN", INT_MIN);
    file.Set("MAX", UINT_MAX);
    file.Set("TENTH", 0.1);
    file.Set("BIG", -1.25e300);
    file.Set("ONE", 1.0);
    file.Set("YES", true);
    file.Set("NO", false);
    file.Set("TEXT", std::string("with spaces, and a comma"));
  }
  auto printf30 = [](double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.30g", value);
    return std::string(text);
  };
  const std::string expected =
      std::string("@INTVALUE MIN -2147483648") + RS + "@UINTVALUE MAX 4294967295" + RS +
      "@FLOATVALUE TENTH " + printf30(0.1) + RS + "@FLOATVALUE BIG " + printf30(-1.25e300) + RS +
      "@FLOATVALUE ONE 1" + RS + "@BOOLVALUE YES 1" + RS + "@BOOLVALUE NO 0" + RS +
      "@STRINGVALUE TEXT with spaces, and a comma" + RS;
  EXPECT_EQ(ReadBytes(path), Container(expected));

  LogFile reloaded(path);
  // Thirty significant digits are more than a double needs, so 0.1 and -1.25e300 parse back
  // exactly.
  EXPECT_EQ(GetOr<double>(reloaded, "TENTH"), 0.1);
  EXPECT_EQ(GetOr<double>(reloaded, "BIG"), -1.25e300);
  EXPECT_EQ(GetOr<std::string>(reloaded, "TEXT"), "with spaces, and a comma");
}

// SaveTo writes even when nothing was set. An empty container is eight bytes: the magic, then 8 in
// bytes 4 to 7. The damage cases check that value against the header size.
TEST_F(LogFileTest, ContainerSavedWithoutEntriesIsJustTheHeader) {
  const std::string path = PathOf("empty.dat");
  {
    LogFile file(path);
    ReplacingFile target(path);
    EXPECT_TRUE(file.SaveTo(target));
  }
  EXPECT_EQ(ReadBytes(path), (Bytes{'$', 'T', 'M', 'F', 8, 0, 0, 0}));
  LogFile reloaded(path);
  EXPECT_TRUE(reloaded.Entries().empty());
  EXPECT_TRUE(ErrorLog().empty());
}

// A separator inside a string value ends the entry early. The tail "right" is then read as an
// entry with no valid tag and is dropped with two log lines. Only "left" survives.
TEST_F(LogFileTest, SeparatorInsideAStringSplitsTheEntry) {
  const std::string path = PathOf("split.dat");
  {
    LogFile file(path);
    file.Set("S", std::string("left") + RS + "right");
  }
  LogFile reloaded(path);
  EXPECT_EQ(GetOr<std::string>(reloaded, "S"), "left");
  EXPECT_EQ(reloaded.Entries().size(), 1u);
  EXPECT_EQ(ErrorLogLinesWith("VERIFY(i < ELEMENTS(loaded)) failed: file: LogFile.cpp"), 1);
  EXPECT_EQ(ErrorLogLinesWith("Unknown typeTag: right"), 1);
}

// Setting an existing key overwrites it where it stands, and a new key is appended at the end.
// "@STRINGVALUE B" is a different key from "@INTVALUE B", so it is kept.
TEST_F(LogFileTest, StoringAnExistingKeyReplacesItInPlace) {
  const std::string path = PathOf("order.dat");
  WriteBytes(path, Container(std::string("@INTVALUE A 1") + RS + "@INTVALUE B 2" + RS +
                             "@STRINGVALUE B text" + RS + "@INTVALUE C 3" + RS));
  {
    LogFile file(path);
    file.Set("B", 20);
    file.Set("D", 4);
  }
  EXPECT_EQ(ReadBytes(path),
            Container(std::string("@INTVALUE A 1") + RS + "@INTVALUE B 20" + RS +
                      "@STRINGVALUE B text" + RS + "@INTVALUE C 3" + RS + "@INTVALUE D 4" + RS));
}

// With two equal keys, Get reads the first one and Set overwrites the first one. The second is
// written back unchanged.
TEST_F(LogFileTest, FirstOfTwoEqualKeysWinsAndBothAreKept) {
  const std::string path = PathOf("twice.dat");
  WriteBytes(path, Container(std::string("@INTVALUE X 1") + RS + "@INTVALUE X 2" + RS));
  {
    LogFile file(path);
    EXPECT_EQ(GetOr<int>(file, "X"), 1);
    file.Set("X", 5);
  }
  EXPECT_EQ(ReadBytes(path), Container(std::string("@INTVALUE X 5") + RS + "@INTVALUE X 2" + RS));
}

// Reading a value and calling Save with nothing set leaves the same inode and the same bytes.
TEST_F(LogFileTest, WithoutAStoreNothingIsWritten) {
  const std::string path = PathOf("untouched.dat");
  const Bytes original = AllTagsFixture().File();
  WriteBytes(path, original);
  const ino_t before = InodeOf(path);
  {
    LogFile file(path);
    std::vector<double> values;
    EXPECT_TRUE(file.Get("DV", values));
    EXPECT_TRUE(file.Save());
  }
  EXPECT_EQ(InodeOf(path), before);
  EXPECT_EQ(ReadBytes(path), original);

  { LogFile missing(PathOf("missing.dat")); }
  // Opening a file that does not exist never creates it.
  EXPECT_FALSE(std::filesystem::exists(PathOf("missing.dat")));

  // A container bound to no file never writes.
  LogFile unbound("");
  unbound.Set("X", 1);
  // A container with an empty path reports a successful save but stays dirty, because nothing was
  // written.
  EXPECT_TRUE(unbound.Save());
  EXPECT_TRUE(unbound.Dirty());
}

// A file that did not load whole may hold the only copy of a track: it is never written over,
// whatever is stored afterwards, and the container says why.
TEST_F(LogFileTest, DamagedFilesAreNeverWrittenOver) {
  // STARTTIME takes blob bytes 0 to 3 and SAMPLES takes bytes 4 to 9, so the 10-byte blob is
  // covered exactly.
  const std::string entries = std::string("@INTVALUE LOGSTATUS 1") + RS +
                              "@BYTEVECTOR STARTTIME 4 0" + RS + "@BYTEVECTOR SAMPLES 6 4" + RS;
  const Bytes blob{1, 2, 3, 4, 10, 11, 12, 13, 14, 15};
  const Bytes sound = Container(entries, blob);
  auto edited = [&](const std::string& from, const std::string& to) {
    std::string text = entries;
    text.replace(text.find(from), from.size(), to);
    return Container(text, blob);
  };
  // cut(blob.size() + 3) removes the whole blob and the last three bytes of the entry text.
  auto cut = [&](std::size_t bytes) { return Bytes(sound.begin(), sound.end() - bytes); };
  auto header = [&](std::size_t at, unsigned char value) {
    Bytes bytes = sound;
    bytes[at] = value;
    return bytes;
  };
  // Bytes 4 to 7 all become 0xFF, a header value near 4 GB that no file here can hold.
  Bytes claims4GB = sound;
  std::fill(claims4GB.begin() + 4, claims4GB.begin() + 8, 0xFF);
  Bytes trailing = sound;
  trailing.push_back(0);

  // Three cases load without a failed check yet still count as damage. Shrinking SAMPLES to 5
  // bytes leaves the last blob byte unclaimed. Offset 3 makes SAMPLES overlap STARTTIME. A
  // trailing zero adds a byte behind the last vector.
  const struct {
    const char* name;
    Bytes bytes;
    const char* verify;  // the failed check in the error log, if one is due
  } cases[] = {
      {"short header", Bytes{'$', 'T', 'M'}, "VERIFY(file.read(&header, sizeof(header), 1))"},
      {"empty file", Bytes{}, "VERIFY(file.read(&header, sizeof(header), 1))"},
      {"wrong magic", header(3, 'G'), "VERIFY(header.verify())"},
      {"offset 7", header(4, 7), "VERIFY(header.offset() >= sizeof(header))"},
      {"header length of 4 GB", claims4GB,
       "VERIFY(file.size(fileSize) && contentsSize <= fileSize - sizeof(header))"},
      {"truncated by one byte", cut(1), "VERIFY(object)"},
      {"cut inside the samples", cut(4), "VERIFY(object)"},
      {"cut inside the entries", cut(blob.size() + 3),
       "VERIFY(file.size(fileSize) && contentsSize <= fileSize - sizeof(header))"},
      {"sample count edited up", edited("SAMPLES 6", "SAMPLES 7"), "VERIFY(object)"},
      {"sample count edited down", edited("SAMPLES 6", "SAMPLES 5"), nullptr},
      {"blob offset edited", edited("SAMPLES 6 4", "SAMPLES 6 3"), nullptr},
      {"bytes behind the last vector", trailing, nullptr},
      {"status that is no number", edited("LOGSTATUS 1", "LOGSTATUS x"), nullptr},
      {"status with a tail", edited("LOGSTATUS 1", "LOGSTATUS 1x"), nullptr},
      {"vector text that is no count", edited("STARTTIME 4 0", "STARTTIME four 0"),
       "VERIFY(object)"},
      {"unknown type tag", edited("@INTVALUE", "@NOSUCHTAG"), "VERIFY(i < ELEMENTS(loaded))"},
  };
  // Each case loads (Loaded is true) but reports damage. Its save is refused with a reason that
  // mentions "damaged", even after a Set.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = PathOf("damaged.dat");
    WriteBytes(path, c.bytes);
    // The error log is reset for each case, so the line counts cover only this load.
    std::filesystem::remove(errorLog_);
    Diagnostics::SetErrorLogPath(errorLog_);
    {
      LogFile file(path);
      EXPECT_TRUE(file.Loaded());
      EXPECT_FALSE(file.Damage().empty());
      if (c.verify != nullptr) {
        EXPECT_EQ(ErrorLogLinesWith(c.verify), 1) << ErrorLog();
      }
      file.Set("Y", 1);
      EXPECT_FALSE(file.Save());
      EXPECT_NE(file.SaveError().find("damaged"), std::string::npos) << file.SaveError();
    }
    EXPECT_EQ(ReadBytes(path), c.bytes) << "neither rewritten nor shrunk";
    // Only the damaged file remains in the folder, so a refused save leaves no temporary file
    // behind.
    EXPECT_EQ(FilesInFolder(), std::vector<std::string>{"damaged.dat"});
  }
  // The same entries whole load clean, and a missing file is no damage.
  WriteBytes(PathOf("sound.dat"), sound);
  EXPECT_EQ(LogFile(PathOf("sound.dat")).Damage(), "");
  // A file that does not exist is simply not loaded; it is not reported as damage.
  LogFile missing(PathOf("missing.dat"));
  EXPECT_FALSE(missing.Loaded());
  EXPECT_EQ(missing.Damage(), "");
}

// An empty vector is written with the blob size at that moment as its offset: 3, after A's three
// bytes. D then also starts at 3.
TEST_F(LogFileTest, EmptyVectorIsWrittenWithTheBlobSizeAsOffset) {
  const std::string path = PathOf("vectors.dat");
  {
    LogFile file(path);
    file.Set("A", Bytes{1, 2, 3});
    file.Set("E", Bytes{});
    file.Set("D", std::vector<double>{0.5});
  }
  Bytes blob{1, 2, 3};
  AppendImage(blob, 0.5);
  EXPECT_EQ(ReadBytes(path), Container(std::string("@BYTEVECTOR A 3 0") + RS + "@BYTEVECTOR E 0 3" +
                                           RS + "@DOUBLEVECTOR D 1 3" + RS,
                                       blob));
  LogFile reloaded(path);
  Bytes empty{9};
  // Getting an empty vector succeeds and clears the caller's vector; the preset 9 is gone.
  EXPECT_TRUE(reloaded.Get("E", empty));
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(GetOr<std::vector<double>>(reloaded, "D"), (std::vector<double>{0.5}));
}

// The PAST entry needs 4 bytes from offset 2 of a 4-byte blob, which runs past its end. HUGE
// claims 4294967295 bytes. Both are dropped, each with a failed-check line. The NOSUCHTAG entry is
// dropped too, with its own log line. Of the entries that end with a separator, only A, NAN and B
// remain, so three entries are left.
TEST_F(LogFileTest, DamagedEntriesAreSkippedAndTheRestKept) {
  const std::string path = PathOf("entries.dat");
  const std::string text = std::string("@INTVALUE A 1") + RS + "@NOSUCHTAG X 5" + RS +
                           "@BYTEVECTOR PAST 4 2" + RS + "@BYTEVECTOR HUGE 4294967295 0" + RS +
                           "@INTVALUE NAN abc" + RS + "@BYTEVECTOR B 2 0" + RS +
                           "@INTVALUE TAIL 9";  // text after the last separator is no entry
  WriteBytes(path, Container(text, Bytes{7, 8, 9, 10}));

  LogFile file(path);
  EXPECT_EQ(GetOr<int>(file, "A"), 1);
  // "abc" reads as 0 and Get still reports success, so the fallback 5 is overwritten.
  EXPECT_EQ(GetOr<int>(file, "NAN", 5), 0);
  EXPECT_EQ(GetOr<Bytes>(file, "B"), (Bytes{7, 8}));
  Bytes untouched{1};
  EXPECT_FALSE(file.Get("PAST", untouched));
  EXPECT_FALSE(file.Get("HUGE", untouched));
  int tail = 0;
  EXPECT_FALSE(file.Get("TAIL", tail));
  EXPECT_EQ(untouched, Bytes{1});
  EXPECT_EQ(file.Entries().size(), 3u);
  EXPECT_EQ(ErrorLogLinesWith("Unknown typeTag: @NOSUCHTAG"), 1);
  EXPECT_EQ(ErrorLogLinesWith("VERIFY(object) failed"), 2);
  EXPECT_FALSE(file.Damage().empty());
}

}  // namespace
}  // namespace Halvo::Storage
