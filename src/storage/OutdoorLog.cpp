#include "storage/OutdoorLog.h"

#include "storage/OutdoorLogImp.h"

namespace Halvo::Outdoor {

using ModelToolkit::ITextModel;
using ModelToolkit::IValueModel;

OutdoorLog::OutdoorLog(const std::string& filePath)
    : imp_(std::make_unique<OutdoorLogImp>(filePath)) {}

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

bool OutdoorLog::HasSampleTimes() {
  const std::size_t times = SampleTimes().Get().size();
  return times != 0 && times == Samples().Get().size();
}

bool OutdoorLog::Save() {
  return imp_->Save();
}

const std::string& OutdoorLog::FilePath() const {
  return imp_->File().FileName();
}

}  // namespace Halvo::Outdoor
