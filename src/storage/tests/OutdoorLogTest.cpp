// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/OutdoorLog.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "storage/LogFile.h"
#include "storage/tests/StorageTestSupport.h"

namespace Halvo::Outdoor {
namespace {

using namespace Storage::Testing;
using ModelToolkit::ITextModel;
using ModelToolkit::IValueModel;
using SwToolkit::time_type;

// The record separator between the text entries of a container.
constexpr char RS = '\x1E';

// Records the models that told it of a set, in order.
template <class Model>
class SetRecorder : public SwToolkit::IObserver<const typename Model::Event&> {
 public:
  // The journal is held by reference so that several recorders write into one list. This shows the
  // order across observers, and the journal must outlive every recorder.
  explicit SetRecorder(std::vector<std::string>& journal, std::string name)
      : journal_(journal), name_(std::move(name)) {}
  void Notify(const typename Model::Event& event) override {
    journal_.push_back(name_);
    // Keeps the model that sent the event, so a test can check that the event names the right
    // model.
    lastModel = event.model;
  }
  Model* lastModel = nullptr;

 private:
  std::vector<std::string>& journal_;
  std::string name_;
};

// Every sample differs from the others in position and altitude, so a reordered or wrong copy
// cannot compare equal.
std::vector<OutdoorSampleData> Track(int count) {
  std::vector<OutdoorSampleData> samples;
  for (int i = 0; i < count; ++i) {
    samples.push_back({1.0, 2.0, 60.5 + i * 1e-5, 24.25 - i * 1e-5, 7.0, -3.0, 100.0 + i});
  }
  return samples;
}

// The keys of a container in file order.
std::vector<std::string> KeysOf(const std::string& path) {
  // Each key is the tag and the name as stored in the file, for example "@INTVALUE LOGSTATUS".
  Storage::LogFile file(path);
  std::vector<std::string> keys;
  for (const auto& entry : file.Entries()) {
    keys.push_back(entry.first);
  }
  return keys;
}

using OutdoorLogTest = StorageTest;

// A log on a file that does not exist reads its defaults. Save reports success without creating
// the file, because nothing was set.
TEST_F(OutdoorLogTest, LogOnAMissingFileReadsDefaultsAndWritesNothing) {
  const std::string path = PathOf("new.dat");
  {
    OutdoorLog log(path);
    EXPECT_EQ(log.LogStatus().Get(), 0);
    EXPECT_EQ(log.Ignore().Get(), 0);
    EXPECT_EQ(log.LogName().Text(), "");
    EXPECT_EQ(log.StartTime().Get(), time_type{});
    EXPECT_EQ(log.Duration().Get(), 0.0);
    EXPECT_TRUE(log.Samples().Get().empty());
    EXPECT_TRUE(log.Save());
    EXPECT_EQ(log.FilePath(), path);
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

// The fields are set in reverse, yet the file lists them in the order of the expected keys.
TEST_F(OutdoorLogTest, FieldsAreWrittenInTheirFixedOrderAndReadBack) {
  const std::string path = PathOf("log.dat");
  const time_type start{2006, 5, 2, 10, 12, 0, 0};
  {
    OutdoorLog log(path);
    // Set in an order of our own: the file order is the order of the fields.
    log.Samples().Set(Track(3));
    log.Descent().Set(8.5);
    log.Ascent().Set(12.0);
    log.MaxAltitude().Set(130.0);
    log.MinAltitude().Set(95.5);
    log.MaxSpeed().Set(14.25);
    log.AvgSpeed().Set(9.75);
    log.Distance().Set(2500.0);
    log.Duration().Set(3725.0);
    log.StartTime().Set(start);
    log.LogFileName().Set(path.c_str());
    log.LogName().Set("02.05.2006 10:12:00");
    log.Ignore().Set(1);
    log.LogStatus().Set(LogStatusValue::kDownloaded);
  }
  EXPECT_EQ(KeysOf(path),
            (std::vector<std::string>{
                "@INTVALUE LOGSTATUS", "@INTVALUE IGNORE", "@STRINGVALUE LOGNAME",
                "@STRINGVALUE LOGFILENAME", "@BYTEVECTOR STARTTIME", "@FLOATVALUE DURATION",
                "@FLOATVALUE DISTANCE", "@FLOATVALUE AVGSPEED", "@FLOATVALUE MAXSPEED",
                "@FLOATVALUE MINALTITUDE", "@FLOATVALUE MAXALTITUDE", "@FLOATVALUE ASCENT",
                "@FLOATVALUE DESCENT", "@BYTEVECTOR SAMPLES"}));

  // The start time and the samples are byte vectors of their memory images.
  Storage::LogFile file(path);
  Bytes startImage;
  Bytes sampleBytes;
  ASSERT_TRUE(file.Get("STARTTIME", startImage));
  ASSERT_TRUE(file.Get("SAMPLES", sampleBytes));
  EXPECT_EQ(startImage, (Bytes{0xD6, 0x07, 5, 0, 2, 0, 10, 0, 12, 0, 0, 0, 0, 0}));
  // Each sample is stored as its 56-byte memory image, so three samples take 168 bytes.
  EXPECT_EQ(sampleBytes.size(), 3 * 56u);

  OutdoorLog log(path);
  EXPECT_EQ(log.LogStatus().Get(), LogStatusValue::kDownloaded);
  EXPECT_EQ(log.Ignore().Get(), 1);
  EXPECT_EQ(log.LogName().Text(), "02.05.2006 10:12:00");
  EXPECT_EQ(log.LogFileName().Text(), path);
  EXPECT_EQ(log.StartTime().Get(), start);
  EXPECT_EQ(log.Duration().Get(), 3725.0);
  EXPECT_EQ(log.Distance().Get(), 2500.0);
  EXPECT_EQ(log.AvgSpeed().Get(), 9.75);
  EXPECT_EQ(log.MaxSpeed().Get(), 14.25);
  EXPECT_EQ(log.MinAltitude().Get(), 95.5);
  EXPECT_EQ(log.MaxAltitude().Get(), 130.0);
  EXPECT_EQ(log.Ascent().Get(), 12.0);
  EXPECT_EQ(log.Descent().Get(), 8.5);
  EXPECT_EQ(log.Samples().Get(), Track(3));
}

// Storing the value the log already holds still replaces the file: the inode is new and the bytes
// are the same.
TEST_F(OutdoorLogTest, SettingAnEqualValueStillRewritesTheFile) {
  const std::string path = PathOf("log.dat");
  {
    OutdoorLog log(path);
    log.LogStatus().Set(LogStatusValue::kDownloaded);
  }
  const Bytes before = ReadBytes(path);
  const ino_t inode = InodeOf(path);
  {
    OutdoorLog log(path);
    log.LogStatus().Set(log.LogStatus().Get());
  }
  EXPECT_NE(InodeOf(path), inode);
  EXPECT_EQ(ReadBytes(path), before);
}

// 57 bytes is not a whole number of 56-byte samples, and 13 bytes is not the 14-byte time image.
// Both fields read as their defaults.
TEST_F(OutdoorLogTest, RecordVectorsOfTheWrongLengthReadAsAbsent) {
  const std::string path = PathOf("odd.dat");
  const std::string text =
      std::string("@BYTEVECTOR SAMPLES 57 0") + RS + "@BYTEVECTOR STARTTIME 13 57" + RS;
  WriteBytes(path, Container(text, Bytes(57 + 13, 1)));
  OutdoorLog log(path);
  EXPECT_TRUE(log.Samples().Get().empty());
  EXPECT_EQ(log.StartTime().Get(), time_type{});
}

// A log file whose container is whole can still hold fields the program cannot act on: each
// such file counts as damaged.
TEST_F(OutdoorLogTest, DamageNamesTheFieldsTheProgramCannotTrust) {
  // The defaults describe a sound downloaded log: status 1, a valid start time, two samples and no
  // laps.
  struct Fields {
    std::string status = "1";
    std::string ignore = "0";
    std::string fileName = "/logs/090614071205.dat";
    time_type start{2009, 6, 14, 7, 12, 5, 0};
    std::size_t startBytes = time_type::kImageSize;
    std::optional<std::size_t> sampleBytes = 2 * sizeof(OutdoorSampleData);
    std::size_t lapBytes = 0;
  };
  // The blob holds the start time image first, then the samples filled with 0x40, then the zeroed
  // laps. Each vector's offset is the blob size just before it is added.
  auto file = [](const Fields& f) {
    std::string text = "@INTVALUE LOGSTATUS " + f.status + RS + "@INTVALUE IGNORE " + f.ignore +
                       RS + "@STRINGVALUE LOGFILENAME " + f.fileName + RS +
                       "@BYTEVECTOR STARTTIME " + std::to_string(f.startBytes) + " 0" + RS;
    Bytes blob(f.startBytes);
    const auto image = f.start.ToImage();
    // min lets a start field shorter than the image take a truncated copy, while a longer one
    // keeps zero padding.
    std::copy_n(image.begin(), std::min(f.startBytes, image.size()), blob.begin());
    if (f.sampleBytes) {
      text += "@BYTEVECTOR SAMPLES " + std::to_string(*f.sampleBytes) + " " +
              std::to_string(blob.size()) + RS;
      blob.resize(blob.size() + *f.sampleBytes, 0x40);
    }
    if (f.lapBytes > 0) {
      text +=
          "@BYTEVECTOR LAPS " + std::to_string(f.lapBytes) + " " + std::to_string(blob.size()) + RS;
      blob.resize(blob.size() + f.lapBytes);
    }
    return Container(text, blob);
  };
  auto with = [](auto change) {
    Fields f;
    change(f);
    return f;
  };
  const struct {
    const char* name;
    Fields fields;
    const char* damage;  // nullptr: sound
  } cases[] = {
      {"downloaded log", Fields{}, nullptr},
      {"placeholder without samples", with([](Fields& f) {
         f.status = "0";
         f.sampleBytes.reset();
       }),
       nullptr},
      {"log with laps", with([](Fields& f) { f.lapBytes = 544; }), nullptr},
      {"status 3", with([](Fields& f) { f.status = "3"; }), "LOGSTATUS"},
      {"status -1", with([](Fields& f) { f.status = "-1"; }), "LOGSTATUS"},
      {"status that is no number", with([](Fields& f) { f.status = "x"; }), "not a number"},
      {"ignore 2", with([](Fields& f) { f.ignore = "2"; }), "IGNORE"},
      {"no file name", with([](Fields& f) { f.fileName = ""; }), "LOGFILENAME"},
      {"start time of 13 bytes", with([](Fields& f) { f.startBytes = 13; }), "STARTTIME"},
      {"start time in month 13", with([](Fields& f) { f.start.month = 13; }), "STARTTIME"},
      {"zero start time", with([](Fields& f) { f.start = {}; }), "STARTTIME"},
      {"samples of 57 bytes", with([](Fields& f) { f.sampleBytes = 57; }), "SAMPLES"},
      {"downloaded log without samples", with([](Fields& f) { f.sampleBytes.reset(); }), "SAMPLES"},
      {"laps of 545 bytes", with([](Fields& f) { f.lapBytes = 545; }), "LAPS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = PathOf("log.dat");
    const Bytes bytes = file(c.fields);
    WriteBytes(path, bytes);
    {
      OutdoorLog log(path);
      const std::string damage = log.Damage();
      if (c.damage == nullptr) {
        EXPECT_EQ(damage, "");
        EXPECT_EQ(log.TrackProblem(), "");
        // Sound cases skip the byte comparison below, which checks only that a damaged file is
        // left as it was.
        continue;
      }
      EXPECT_NE(damage.find(c.damage), std::string::npos) << damage;
      // For a damaged log the track problem is the same text as the damage.
      EXPECT_EQ(log.TrackProblem(), damage);
    }
    EXPECT_EQ(ReadBytes(path), bytes) << "reading changes nothing";
  }
}

// Fields the log does not set, LOGTYPE and the 1088 bytes of two 544-byte laps, are written back
// unchanged and in place. kExported is stored as 2.
TEST_F(OutdoorLogTest, LogTypeAndLapsOfAFileAreKeptUnchanged) {
  const std::string path = PathOf("laps.dat");
  Bytes laps(2 * 544);
  for (std::size_t i = 0; i < laps.size(); ++i) {
    laps[i] = static_cast<unsigned char>(i);
  }
  const std::string text = std::string("@INTVALUE LOGSTATUS 1") + RS + "@INTVALUE LOGTYPE 7" + RS +
                           "@BYTEVECTOR LAPS 1088 0" + RS;
  WriteBytes(path, Container(text, laps));
  {
    OutdoorLog log(path);
    log.LogStatus().Set(LogStatusValue::kExported);
  }
  const std::string saved = std::string("@INTVALUE LOGSTATUS 2") + RS + "@INTVALUE LOGTYPE 7" + RS +
                            "@BYTEVECTOR LAPS 1088 0" + RS;
  EXPECT_EQ(ReadBytes(path), Container(saved, laps));
}

// Observers are told in the order they were attached. A detached one hears no later set.
TEST_F(OutdoorLogTest, ObserversHearEverySetInAttachOrder) {
  OutdoorLog log(PathOf("log.dat"));
  std::vector<std::string> journal;
  SetRecorder<IValueModel<int>> first(journal, "first");
  SetRecorder<IValueModel<int>> second(journal, "second");
  log.LogStatus().Attach(&first);
  log.LogStatus().Attach(&second);

  log.LogStatus().Set(1);
  EXPECT_EQ(journal, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(first.lastModel, &log.LogStatus());

  log.LogStatus().Detach(&first);
  log.LogStatus().Set(2);
  EXPECT_EQ(journal, (std::vector<std::string>{"first", "second", "second"}));
  EXPECT_EQ(log.LogStatus().Get(), 2);
}

// The dynamic_cast on a reference throws if LogStatus is not a TValueModelAbs<int>. The validator
// refuses 7, so the value stays 0, yet the observer still hears one set. Save writes no file
// because nothing was stored.
TEST_F(OutdoorLogTest, RejectedValueIsNotStoredButStillAnnounced) {
  const std::string path = PathOf("log.dat");
  OutdoorLog log(path);
  auto& status = dynamic_cast<ModelToolkit::TValueModelAbs<int>&>(log.LogStatus());
  status.SetValidator([](const int& value) { return value >= 0 && value <= 2; });
  std::vector<std::string> journal;
  SetRecorder<IValueModel<int>> observer(journal, "status");
  status.Attach(&observer);

  status.Set(7);
  EXPECT_EQ(status.Get(), 0);
  EXPECT_EQ(journal.size(), 1u);
  EXPECT_TRUE(log.Save());
  EXPECT_FALSE(std::filesystem::exists(path)) << "nothing was stored";
}

TEST_F(OutdoorLogTest, TextModelCutsToTheCallersBuffer) {
  OutdoorLog log(PathOf("log.dat"));
  std::vector<std::string> journal;
  SetRecorder<ITextModel> observer(journal, "name");
  log.LogName().Attach(&observer);

  log.LogName().Set("Morning run");
  char small[6] = "xxxxx";
  // A 6-byte buffer takes five characters and the terminator.
  log.LogName().Get(small, sizeof small);
  EXPECT_STREQ(small, "Morni");
  char large[1024];
  log.LogName().Get(large, sizeof large);
  EXPECT_STREQ(large, "Morning run");

  // Setting a null pointer clears the text and still counts as a set that observers hear.
  log.LogName().Set(nullptr);
  EXPECT_EQ(log.LogName().Text(), "");
  EXPECT_EQ(journal.size(), 2u);
  EXPECT_EQ(observer.lastModel, &log.LogName());
}

TEST_F(OutdoorLogTest, SamplesAreHandedOutAsACopy) {
  OutdoorLog log(PathOf("log.dat"));
  log.Samples().Set(Track(2));
  // Get hands out a copy, so changing it leaves the stored samples as they were.
  std::vector<OutdoorSampleData> copy = log.Samples().Get();
  copy[0].latitude = 0;
  EXPECT_EQ(log.Samples().Get(), Track(2));
}

// With no such folder the write fails: Save returns false and writes one failed-check line.
TEST_F(OutdoorLogTest, LogThatCannotBeWrittenReportsIt) {
  OutdoorLog log(PathOf("no-such-folder/log.dat"));
  log.LogStatus().Set(LogStatusValue::kDownloaded);
  EXPECT_FALSE(log.Save());
  EXPECT_EQ(ErrorLogLinesWith("VERIFY(writer.WriteTo(target)) failed"), 1);
}

}  // namespace
}  // namespace Halvo::Outdoor
