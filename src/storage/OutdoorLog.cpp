// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/OutdoorLog.h"

#include "storage/DateTime.h"
#include "storage/OutdoorLogImp.h"

namespace Halvo::Outdoor {

using ModelToolkit::ITextModel;
using ModelToolkit::IValueModel;

// Every field, model and the container file live in the implementation, and the wrapper only
// forwards to it, so the references the accessors hand out stay valid for as long as the log
// exists.
OutdoorLog::OutdoorLog(const std::string& filePath)
    : imp_(std::make_unique<OutdoorLogImp>(filePath)) {}

// The destructor is defined here, where OutdoorLogImp is a complete type, because the unique_ptr's
// deleter needs the full type.
OutdoorLog::~OutdoorLog() = default;  // the implementation saves before it goes

IValueModel<int>& OutdoorLog::LogStatus() {
  return imp_->LogStatus();
}
IValueModel<int>& OutdoorLog::Ignore() {
  return imp_->Ignore();
}
ITextModel& OutdoorLog::LogName() {
  return imp_->LogName();
}
ITextModel& OutdoorLog::LogFileName() {
  return imp_->LogFileName();
}
IValueModel<SwToolkit::time_type>& OutdoorLog::StartTime() {
  return imp_->StartTime();
}
IValueModel<double>& OutdoorLog::Duration() {
  return imp_->Duration();
}
IValueModel<double>& OutdoorLog::Distance() {
  return imp_->Distance();
}
IValueModel<double>& OutdoorLog::AvgSpeed() {
  return imp_->AvgSpeed();
}
IValueModel<double>& OutdoorLog::MaxSpeed() {
  return imp_->MaxSpeed();
}
IValueModel<double>& OutdoorLog::MinAltitude() {
  return imp_->MinAltitude();
}
IValueModel<double>& OutdoorLog::MaxAltitude() {
  return imp_->MaxAltitude();
}
IValueModel<double>& OutdoorLog::Ascent() {
  return imp_->Ascent();
}
IValueModel<double>& OutdoorLog::Descent() {
  return imp_->Descent();
}
IValueModel<std::vector<OutdoorSampleData>>& OutdoorLog::Samples() {
  return imp_->Samples();
}

IValueModel<std::vector<SampleTime>>& OutdoorLog::SampleTimes() {
  return imp_->SampleTimes();
}
IValueModel<SwToolkit::time_type>& OutdoorLog::StartTimeUtc() {
  return imp_->StartTimeUtc();
}

// Only the counts are compared. With 3 samples and 3 times the result is true. A log stored
// without times (0 times) gives false, and so do 3 samples with 2 times.
bool OutdoorLog::HasSampleTimes() {
  const std::size_t times = SampleTimes().Get().size();
  return times != 0 && times == Samples().Get().size();
}

bool OutdoorLog::Save() {
  return imp_->Save();
}

void OutdoorLog::Discard() {
  imp_->Discard();
}

// This is the name the container was loaded from, not the LOGFILENAME field.
const std::string& OutdoorLog::FilePath() const {
  return imp_->File().FileName();
}

}  // namespace Halvo::Outdoor

namespace Halvo::Outdoor {

std::string OutdoorLog::Damage() {
  return imp_->Damage();
}

std::string OutdoorLog::TrackProblem() {
  // Damage is checked first, so a damaged log reports that reason even when its samples would also
  // fail to read.
  if (std::string damage = Damage(); !damage.empty()) {
    return damage;
  }
  // The byte count comes from the container's own SAMPLES entry. When the entry holds bytes but
  // the model yields no samples, the elements could not be read back.
  const std::optional<std::size_t> bytes = imp_->File().ByteCount("SAMPLES");
  if (bytes && *bytes > 0 && Samples().Get().empty()) {
    return "its track can no longer be read from the file";
  }
  return {};
}

const std::string& OutdoorLog::SaveError() const {
  return imp_->File().SaveError();
}

}  // namespace Halvo::Outdoor

namespace Halvo::Outdoor {
namespace {

// Whether the byte vector under name holds whole records of the given size; absent is
// allowed only when the log may lack it.
bool WholeRecords(const Storage::LogFile& file, const char* name, std::size_t recordSize,
                  bool mayLack) {
  // A present entry must divide evenly by the record size. For example, 112 SAMPLES bytes are two
  // 56-byte points, while 100 bytes are not. An entry of 0 bytes passes, since 0 % size is 0.
  const std::optional<std::size_t> bytes = file.ByteCount(name);
  return bytes ? *bytes % recordSize == 0 : mayLack;
}

}  // namespace

std::string OutdoorLogImp::DamageOf(Storage::LogFile& file) {
  // A container that did not load whole reports its own damage. One that never loaded and has no
  // damage gives the empty text, so a log without a file counts as sound.
  if (!file.Damage().empty() || !file.Loaded()) {
    return file.Damage();
  }
  int status = -1;
  if (!file.Get("LOGSTATUS", status) || status < LogStatusValue::kHeaderOnly ||
      status > LogStatusValue::kExported) {
    return "its LOGSTATUS is not 0, 1 or 2";
  }
  int ignore = 0;
  // IGNORE is optional: only a value that is present and neither 0 nor 1 counts as damage.
  if (file.Get("IGNORE", ignore) && ignore != 0 && ignore != 1) {
    return "its IGNORE is not 0 or 1";
  }
  std::string fileName;
  if (!file.Get("LOGFILENAME", fileName) || fileName.empty()) {
    return "it has no LOGFILENAME";
  }
  // STARTTIME must be exactly one 14-byte time image whose fields form a calendar time. An entry
  // that is too short or too long fails before it is decoded.
  std::vector<unsigned char> start;
  if (!file.Get("STARTTIME", start) || start.size() != SwToolkit::time_type::kImageSize ||
      !Storage::IsCalendarTime(SwToolkit::time_type::FromImage(start.data()))) {
    return "its STARTTIME is no time";
  }
  // A log whose samples are downloaded has them, even when there are none.
  if (!WholeRecords(file, "SAMPLES", sizeof(OutdoorSampleData),
                    status == LogStatusValue::kHeaderOnly)) {
    return "its SAMPLES are no whole track points";
  }
  // LAPS and SAMPLETIMES may always be absent, but when present they must still hold whole
  // records.
  if (!WholeRecords(file, "LAPS", sizeof(OutdoorLapData), true)) {
    return "its LAPS are no whole laps";
  }
  if (!WholeRecords(file, "SAMPLETIMES", sizeof(SampleTime), true)) {
    return "its SAMPLETIMES are no whole sample times";
  }
  return {};
}

}  // namespace Halvo::Outdoor
