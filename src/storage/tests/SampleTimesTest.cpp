// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "storage/LogFile.h"
#include "storage/OutdoorLog.h"
#include "storage/UtcTime.h"
#include "storage/tests/StorageTestSupport.h"

namespace Halvo::Outdoor {
namespace {

using namespace Storage::Testing;
using SwToolkit::time_type;

// Record separator that ends every text entry of a container, including the last one.
constexpr char RS = '\x1E';

// Three samples whose last two are equal, matching the third time in Times, which is a repeat.
std::vector<OutdoorSampleData> Track() {
  return {{1, 2, 47.3686, 8.5098, 3, -1, 450},
          {1, 2, 47.3687, 8.5099, 3, -1, 452},
          {1, 2, 47.3687, 8.5099, 3, -1, 452}};
}

// One time per sample of Track: 1244963525 is 2009-06-14T07:12:05Z, as the UtcTime cases below
// check; the second is 5 s later, and the third repeats that second, flagged with kRepeat.
std::vector<SampleTime> Times() {
  return {{1244963525, 0, 0}, {1244963530, 0, 0}, {1244963530, SampleTime::kRepeat, 0}};
}

// A log as a version without times wrote it: every key it knew, in its order.
Bytes OldContainer() {
  // The blob holds the start time's image, then the three samples. STARTTIME claims 14 bytes at
  // offset 0 and SAMPLES 168 at offset 14, so the layout below has to match those sizes.
  Bytes blob;
  const time_type start{2009, 6, 14, 7, 12, 5, 0};
  const auto image = start.ToImage();
  blob.insert(blob.end(), image.begin(), image.end());
  for (const OutdoorSampleData& sample : Track()) {
    AppendImage(blob, sample);
  }
  // Fourteen entries in the old order; kOldKeys must list the same names in the same order.
  const std::string text = std::string("@INTVALUE LOGSTATUS 2") + RS + "@INTVALUE IGNORE 0" + RS +
                           "@STRINGVALUE LOGNAME 14.06.2009 07:12:05" + RS +
                           "@STRINGVALUE LOGFILENAME /x/090614071205.dat" + RS +
                           "@BYTEVECTOR STARTTIME 14 0" + RS + "@FLOATVALUE DURATION 3725" + RS +
                           "@FLOATVALUE DISTANCE 2500.5" + RS + "@FLOATVALUE AVGSPEED 9" + RS +
                           "@FLOATVALUE MAXSPEED 14" + RS + "@FLOATVALUE MINALTITUDE 450" + RS +
                           "@FLOATVALUE MAXALTITUDE 452" + RS + "@FLOATVALUE ASCENT 2" + RS +
                           "@FLOATVALUE DESCENT 0" + RS + "@BYTEVECTOR SAMPLES 168 14" + RS;
  // Container prefixes "$TMF" and the blob offset, 8 + text size, so the blob starts right after
  // the text.
  return Container(text, blob);
}

// Every entry of a container with its value as a reader that knows it would read it.
struct Entry {
  // Full key as stored, with its type word, e.g. "@BYTEVECTOR SAMPLES".
  std::string key;
  // A string, float or int value in text form; stays empty for a byte vector.
  std::string text;
  Bytes bytes;
  friend bool operator==(const Entry&, const Entry&) = default;
};

// Walks the entries in file order. It tries Get as bytes, then string, double and int, and keeps
// the first that succeeds. An entry none of them reads still counts, with empty text and bytes. An
// empty `only` keeps every entry.
std::vector<Entry> EntriesOf(const std::string& path, const std::vector<std::string>& only = {}) {
  Storage::LogFile file(path);
  std::vector<Entry> entries;
  for (const auto& [key, value] : file.Entries()) {
    // Name is what follows the first space; with no space, npos + 1 wraps to 0 and the whole key
    // is used.
    const std::string name = key.substr(key.find(' ') + 1);
    if (!only.empty() && std::find(only.begin(), only.end(), name) == only.end()) {
      continue;
    }
    Entry entry{key, {}, {}};
    if (!file.Get(name, entry.bytes)) {
      std::string text;
      double number = 0;
      int integer = 0;
      if (file.Get(name, text)) {
        entry.text = text;
      } else if (file.Get(name, number)) {
        entry.text = std::to_string(number);
      } else if (file.Get(name, integer)) {
        entry.text = std::to_string(integer);
      }
    }
    entries.push_back(entry);
  }
  return entries;
}

// The keys OldContainer writes, in its order.
const std::vector<std::string> kOldKeys{
    "LOGSTATUS", "IGNORE",   "LOGNAME",     "LOGFILENAME", "STARTTIME", "DURATION", "DISTANCE",
    "AVGSPEED",  "MAXSPEED", "MINALTITUDE", "MAXALTITUDE", "ASCENT",    "DESCENT",  "SAMPLES"};

using SampleTimesTest = StorageTest;

TEST_F(SampleTimesTest, ALogSavedWithTimesLoadsThemBack) {
  const std::string path = PathOf("timed.dat");
  const time_type startUtc{2009, 6, 14, 7, 12, 5, 0};
  {
    // The values must be on disk once this log goes out of scope, as the reload below relies on.
    OutdoorLog log(path);
    log.Samples().Set(Track());
    log.SampleTimes().Set(Times());
    log.StartTimeUtc().Set(startUtc);
  }
  OutdoorLog log(path);
  EXPECT_EQ(log.Samples().Get(), Track());
  EXPECT_EQ(log.SampleTimes().Get(), Times());
  EXPECT_EQ(log.StartTimeUtc().Get(), startUtc);
  EXPECT_TRUE(log.HasSampleTimes());
  // Index 2 is the kRepeat time from Times.
  EXPECT_TRUE(log.SampleTimes().Get()[2].IsRepeat());
}

TEST_F(SampleTimesTest, AnOldFileLoadsWithoutTimesAndKeepsEveryOldEntryWhenTimesAreAdded) {
  const std::string path = PathOf("old.dat");
  WriteBytes(path, OldContainer());
  // Snapshot of the old entries, taken before any OutdoorLog touches the file.
  const std::vector<Entry> before = EntriesOf(path);
  {
    OutdoorLog log(path);
    EXPECT_FALSE(log.HasSampleTimes());
    EXPECT_TRUE(log.SampleTimes().Get().empty());
    EXPECT_EQ(log.StartTimeUtc().Get(), time_type{});
    EXPECT_EQ(log.Samples().Get(), Track());
    EXPECT_EQ(log.LogStatus().Get(), LogStatusValue::kExported);
    // Ignore already holds 0; the byte comparison below requires the rewrite to reproduce the old
    // file exactly.
    log.Ignore().Set(0);  // what every connection does: the file is rewritten
  }
  EXPECT_EQ(ReadBytes(path), OldContainer());
  {
    OutdoorLog log(path);
    log.SampleTimes().Set(Times());
    log.StartTimeUtc().Set({2009, 6, 14, 7, 12, 5, 0});
  }
  // The old entries come first, in their order, each with the same bytes; the new ones
  // follow them.
  const Bytes old = OldContainer();
  const Bytes now = ReadBytes(path);
  // Bytes 4..7 are the little-endian blob offset, which is also where the text ends. For
  // OldContainer it is 8 plus the text length.
  const std::uint32_t oldTextEnd = old[4] | old[5] << 8 | old[6] << 16 | old[7] << 24;
  // The old text must be a prefix of the new text.
  EXPECT_TRUE(std::equal(old.begin() + 8, old.begin() + oldTextEnd, now.begin() + 8));
  const std::uint32_t newTextEnd = now[4] | now[5] << 8 | now[6] << 16 | now[7] << 24;
  // The old blob must lie unchanged at the start of the new blob, so old offsets stay valid.
  EXPECT_TRUE(std::equal(old.begin() + oldTextEnd, old.end(), now.begin() + newTextEnd));
  std::vector<Entry> after = EntriesOf(path);
  // Exactly two entries are added, after all the old ones.
  ASSERT_EQ(after.size(), before.size() + 2);
  EXPECT_EQ(after[before.size()].key, "@BYTEVECTOR SAMPLETIMES");
  EXPECT_EQ(after[before.size() + 1].key, "@BYTEVECTOR STARTTIMEUTC");
  // Drops the two new entries so the rest can be compared with the snapshot.
  after.resize(before.size());
  EXPECT_EQ(after, before);
}

TEST_F(SampleTimesTest, AReaderThatKnowsOnlyTheOldKeysReadsTheSameValuesFromANewFile) {
  const std::string oldPath = PathOf("old.dat");
  const std::string newPath = PathOf("new.dat");
  WriteBytes(oldPath, OldContainer());
  WriteBytes(newPath, OldContainer());
  {
    OutdoorLog log(newPath);
    log.SampleTimes().Set(Times());
    log.StartTimeUtc().Set({2009, 6, 14, 7, 12, 5, 0});
  }
  // Each old key must read the same value from both files.
  EXPECT_EQ(EntriesOf(newPath, kOldKeys), EntriesOf(oldPath, kOldKeys));
  // Every old key must also be present, so that matching lists cannot be two short or empty ones.
  EXPECT_EQ(EntriesOf(newPath, kOldKeys).size(), kOldKeys.size());
}

TEST_F(SampleTimesTest, TimesOfAWrongLengthOrCountAreNotTaken) {
  const std::string path = PathOf("odd.dat");
  // 17 bytes: not a whole number of times.
  WriteBytes(path, Container(std::string("@BYTEVECTOR SAMPLETIMES 17 0") + RS, Bytes(17, 1)));
  {
    OutdoorLog log(path);
    EXPECT_TRUE(log.SampleTimes().Get().empty());
    EXPECT_FALSE(log.HasSampleTimes());
  }
  // One time for three samples belongs to no sample.
  const std::string other = PathOf("short.dat");
  {
    OutdoorLog log(other);
    log.Samples().Set(Track());
    // A single time for three samples is stored as given; only the reload must refuse to count the
    // log as timed.
    log.SampleTimes().Set({Times()[0]});
  }
  OutdoorLog log(other);
  EXPECT_FALSE(log.HasSampleTimes());
}

TEST(UtcTimeTest, CalendarTimesAndSecondsConvertBothWays) {
  struct Case {
    int y, mo, d, h, mi, s;
    std::int64_t seconds;
    const char* text;
  };
  // Covers the epoch, a leap day (951868799 is one second before 2000-03-01), the end of 2099 and
  // a negative count before 1970.
  const Case cases[] = {
      {1970, 1, 1, 0, 0, 0, 0, "1970-01-01T00:00:00Z"},
      {2009, 6, 14, 7, 12, 5, 1244963525, "2009-06-14T07:12:05Z"},
      {2000, 2, 29, 23, 59, 59, 951868799, "2000-02-29T23:59:59Z"},
      {2099, 12, 31, 23, 59, 59, 4102444799, "2099-12-31T23:59:59Z"},
      {1872, 1, 1, 0, 0, 0, -3092601600, "1872-01-01T00:00:00Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Storage::UtcSecondsOf(c.y, c.mo, c.d, c.h, c.mi, c.s), c.seconds);
    EXPECT_EQ(Storage::IsoUtcText(c.seconds), c.text);
    // Calendar fields with 0 as the last field, as UtcTimeOf must produce.
    const time_type t{static_cast<std::int16_t>(c.y),
                      static_cast<std::int16_t>(c.mo),
                      static_cast<std::int16_t>(c.d),
                      static_cast<std::int16_t>(c.h),
                      static_cast<std::int16_t>(c.mi),
                      static_cast<std::int16_t>(c.s),
                      0};
    EXPECT_EQ(Storage::UtcTimeOf(c.seconds), t);
    EXPECT_EQ(Storage::UtcSecondsOf(t), c.seconds);
  }
}

TEST(UtcTimeTest, FieldsThatAreNoTimeGiveNone) {
  struct Case {
    int y, mo, d, h, mi, s;
  };
  // Feb 29 in the non-leap 2009, months 13 and 0, April 31, day 0, hour 24 and -1, minute 60 and
  // -3, second 60.
  const Case cases[] = {{2009, 2, 29, 0, 0, 0}, {2009, 13, 1, 0, 0, 0}, {2009, 0, 1, 0, 0, 0},
                        {2009, 4, 31, 0, 0, 0}, {2009, 1, 0, 0, 0, 0},  {2009, 1, 1, 24, 0, 0},
                        {2009, 1, 1, -1, 0, 0}, {2009, 1, 1, 0, 60, 0}, {2009, 1, 1, 0, 0, 60},
                        {2009, 1, 1, 0, -3, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(Storage::UtcSecondsOf(c.y, c.mo, c.d, c.h, c.mi, c.s), std::nullopt)
        << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi << ":" << c.s;
  }
  // About 3170 years before 1970; no ISO text is produced for it.
  EXPECT_EQ(Storage::IsoUtcText(-100000000000), "");
}

}  // namespace
}  // namespace Halvo::Outdoor
