// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "storage/OutdoorData.h"
#include "storage/TextModel.h"
#include "storage/TimeType.h"
#include "storage/ValueModel.h"

namespace Halvo::Outdoor {

class OutdoorLogImp;

// Values of the LOGSTATUS field.
struct LogStatusValue {
  static constexpr int kHeaderOnly = 0;  // samples not downloaded yet
  static constexpr int kDownloaded = 1;  // downloaded, not exported yet
  static constexpr int kExported = 2;    // sent to Google Earth
};

// One recorded track, held in memory and kept in one container file. Each field is read from
// the file when first asked for and written back, in a fixed order, when the log is saved:
// LOGSTATUS, IGNORE, LOGNAME, LOGFILENAME, LOGTYPE, STARTTIME, DURATION, DISTANCE, AVGSPEED,
// MAXSPEED, MINALTITUDE, MAXALTITUDE, ASCENT, DESCENT, LAPS, SAMPLES, SAMPLETIMES,
// STARTTIMEUTC. A field that the file lacks reads as 0, the empty text, the zero time or no
// samples. Logs stored by earlier versions have no SAMPLETIMES and no STARTTIMEUTC; a file
// is only rewritten with the fields that were set, so such a log keeps every earlier entry
// byte for byte until times are added.
//
// The models tell their observers of every set. Use on one thread only (the window thread).
class OutdoorLog {
 public:
  // Loads the container of the file (a missing file gives an empty log, written only once a
  // field is set and the log saved).
  explicit OutdoorLog(const std::string& filePath);
  // Saves the log.
  ~OutdoorLog();
  OutdoorLog(const OutdoorLog&) = delete;
  OutdoorLog& operator=(const OutdoorLog&) = delete;

  ModelToolkit::IValueModel<int>& LogStatus();  // LogStatusValue
  ModelToolkit::IValueModel<int>& Ignore();     // 1: stored, not seen on the unit
  ModelToolkit::ITextModel& LogName();          // display name
  ModelToolkit::ITextModel& LogFileName();      // full path of the container file
  ModelToolkit::IValueModel<SwToolkit::time_type>& StartTime();
  ModelToolkit::IValueModel<double>& Duration();  // seconds
  ModelToolkit::IValueModel<double>& Distance();
  ModelToolkit::IValueModel<double>& AvgSpeed();
  ModelToolkit::IValueModel<double>& MaxSpeed();
  ModelToolkit::IValueModel<double>& MinAltitude();
  ModelToolkit::IValueModel<double>& MaxAltitude();
  ModelToolkit::IValueModel<double>& Ascent();
  ModelToolkit::IValueModel<double>& Descent();
  ModelToolkit::IValueModel<std::vector<OutdoorSampleData>>& Samples();
  // The unit's time of each sample, one per sample in sample order; empty for a log stored
  // without times. Use HasSampleTimes() before relying on it.
  ModelToolkit::IValueModel<std::vector<SampleTime>>& SampleTimes();
  // The start of the log in UTC; the zero time when it is not known (a log without times).
  // STARTTIME stays as the unit's header gives it, since stored logs are matched by it.
  ModelToolkit::IValueModel<SwToolkit::time_type>& StartTimeUtc();

  // True when the log holds one time per sample (and at least one sample).
  bool HasSampleTimes();

  // Writes the changed fields and the file. False when the file could not be written: the
  // previous file is then left as it was and the next save tries again.
  bool Save();
  // Drops every change not saved yet, so that the log goes without a write (a header-only
  // log whose file is deleted).
  void Discard();

  // The container file the log was opened on.
  const std::string& FilePath() const;

  // Why the file the log was loaded from cannot be trusted: the container did not load whole,
  // or a field the program relies on is missing or out of its range (LOGSTATUS, IGNORE,
  // LOGFILENAME, STARTTIME, records of SAMPLES and LAPS). Empty for a sound file and for a
  // log without a file. A container that did not load whole is never saved over; one that
  // did keeps every entry it holds, so a save of a log with odd fields loses nothing, but
  // the log library sets such a file aside rather than act on what it says.
  std::string Damage();

  // Why the track cannot be written out for another program: the log is damaged, or its
  // samples can no longer be read from the file. Empty when it can.
  std::string TrackProblem();

  // Why the last save failed, in words for the user.
  const std::string& SaveError() const;

 private:
  std::unique_ptr<OutdoorLogImp> imp_;
};

}  // namespace Halvo::Outdoor
