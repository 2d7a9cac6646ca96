// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "storage/FieldModels.h"
#include "storage/LogField.h"
#include "storage/OutdoorData.h"
#include "storage/TimeType.h"

namespace Halvo::Outdoor {

// The fields of an outdoor log in creation order, which is also the order of writing back,
// and one model per field except LOGTYPE and LAPS, which the program never touches.
class OutdoorLogImp : public Storage::LogBase {
 public:
  // These public aliases let OutdoorLog return the concrete model types through its interface
  // references.
  template <class T>
  using ValueModel = ModelToolkit::TScalarFieldValueModel<T>;
  using TextModel = ModelToolkit::TScalarFieldTextModel<>;
  using SamplesModel = ModelToolkit::TVectorFieldValueModel<OutdoorSampleData>;
  using SampleTimesModel = ModelToolkit::TVectorFieldValueModel<SampleTime>;

  // LogBase is built before any field member, so *this is already constructed when each field
  // below is given it.
  explicit OutdoorLogImp(const std::string& filePath) : LogBase(filePath) {}
  // Saving here rather than in LogBase's destructor matters: the fields and models are members of
  // this class and are destroyed only after this body runs, so they still exist during the save.
  ~OutdoorLogImp() override { Save(); }

  // See OutdoorLog::Damage.
  std::string Damage() { return DamageOf(File()); }

  ValueModel<int>& LogStatus() { return logStatusModel_; }
  ValueModel<int>& Ignore() { return ignoreModel_; }
  TextModel& LogName() { return logNameModel_; }
  TextModel& LogFileName() { return logFileNameModel_; }
  ValueModel<SwToolkit::time_type>& StartTime() { return startTimeModel_; }
  ValueModel<double>& Duration() { return durationModel_; }
  ValueModel<double>& Distance() { return distanceModel_; }
  ValueModel<double>& AvgSpeed() { return avgSpeedModel_; }
  ValueModel<double>& MaxSpeed() { return maxSpeedModel_; }
  ValueModel<double>& MinAltitude() { return minAltitudeModel_; }
  ValueModel<double>& MaxAltitude() { return maxAltitudeModel_; }
  ValueModel<double>& Ascent() { return ascentModel_; }
  ValueModel<double>& Descent() { return descentModel_; }
  SamplesModel& Samples() { return samplesModel_; }
  SampleTimesModel& SampleTimes() { return sampleTimesModel_; }
  ValueModel<SwToolkit::time_type>& StartTimeUtc() { return startTimeUtcModel_; }

 private:
  template <class T>
  using Scalar = Storage::TScalarField<T>;

  // Members are built in declaration order, and that order is the write order, so a new field goes
  // after startTimeUtc_ and every earlier entry keeps its place.
  Scalar<int> logStatus_{*this, "LOGSTATUS"};
  Scalar<int> ignore_{*this, "IGNORE"};
  Scalar<std::string> logName_{*this, "LOGNAME"};
  Scalar<std::string> logFileName_{*this, "LOGFILENAME"};
  // logType_ has no model but is still declared, so LOGTYPE keeps its place among the fields.
  Scalar<int> logType_{*this, "LOGTYPE"};
  Scalar<SwToolkit::time_type> startTime_{*this, "STARTTIME"};
  Scalar<double> duration_{*this, "DURATION"};
  Scalar<double> distance_{*this, "DISTANCE"};
  Scalar<double> avgSpeed_{*this, "AVGSPEED"};
  Scalar<double> maxSpeed_{*this, "MAXSPEED"};
  Scalar<double> minAltitude_{*this, "MINALTITUDE"};
  Scalar<double> maxAltitude_{*this, "MAXALTITUDE"};
  Scalar<double> ascent_{*this, "ASCENT"};
  Scalar<double> descent_{*this, "DESCENT"};
  // Like logType_, laps_ has no model; its 544-byte lap records are kept as the file holds them.
  Storage::TVectorField<OutdoorLapData> laps_{*this, "LAPS"};
  Storage::TVectorField<OutdoorSampleData> samples_{*this, "SAMPLES"};
  // Added after the fields above, so files that have them keep every earlier entry where
  // it was, and readers that know only the earlier keys pass them over.
  Storage::TVectorField<SampleTime> sampleTimes_{*this, "SAMPLETIMES"};
  // This is the last field, placed after sampleTimes_ for the same reason as the SAMPLETIMES entry
  // above.
  Scalar<SwToolkit::time_type> startTimeUtc_{*this, "STARTTIMEUTC"};

  // The models come after every field because each one binds to a field. Declared earlier, a model
  // would bind to a field not yet constructed. Declared here, the models are destroyed before the
  // fields they refer to.
  ValueModel<int> logStatusModel_{logStatus_};
  ValueModel<int> ignoreModel_{ignore_};
  TextModel logNameModel_{logName_};
  TextModel logFileNameModel_{logFileName_};
  ValueModel<SwToolkit::time_type> startTimeModel_{startTime_};
  ValueModel<double> durationModel_{duration_};
  ValueModel<double> distanceModel_{distance_};
  ValueModel<double> avgSpeedModel_{avgSpeed_};
  ValueModel<double> maxSpeedModel_{maxSpeed_};
  ValueModel<double> minAltitudeModel_{minAltitude_};
  ValueModel<double> maxAltitudeModel_{maxAltitude_};
  ValueModel<double> ascentModel_{ascent_};
  ValueModel<double> descentModel_{descent_};
  SamplesModel samplesModel_{samples_};
  SampleTimesModel sampleTimesModel_{sampleTimes_};
  ValueModel<SwToolkit::time_type> startTimeUtcModel_{startTimeUtc_};

  // It is static and takes the file, so the checks read only the container, not the field values
  // held in memory.
  static std::string DamageOf(Storage::LogFile& file);
};

}  // namespace Halvo::Outdoor
