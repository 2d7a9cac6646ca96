// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/testing/LogVersion.h"

#include <vector>

namespace Halvo::Testing::LogVersion {
namespace {

// Sizes differ between versions, so that a new file is never the old one's length.
std::size_t SampleCount(int version) {
  // Consecutive versions get different counts, cycling with period five: version 3 gives 500 + 3 ×
  // 400 = 1700 samples, version 4 gives 2100, and version 5 wraps back to 500.
  return 500 + static_cast<std::size_t>(version % 5) * 400;
}

Outdoor::OutdoorSampleData Sample(int version, std::size_t i) {
  Outdoor::OutdoorSampleData sample{};
  sample.constant1 = 1.0;
  sample.constant2 = 2.0;
  // Latitude carries the version, longitude the index, and altitude their sum; version 3, sample
  // 10 gives 3, 10 and 13. A sample from another version or another position therefore fails the
  // comparison in Check.
  sample.latitude = version;
  sample.longitude = static_cast<double>(i);
  sample.altitude = version + static_cast<double>(i);
  return sample;
}

std::string NameOf(int version) {
  return "version " + std::to_string(version);
}

}  // namespace

std::filesystem::path PathOf(const std::filesystem::path& folder, int number) {
  return folder / ("log" + std::to_string(number) + ".dat");
}

int Of(Outdoor::OutdoorLog& log) {
  // Write stores the version in Duration, so reading it back gives the version number.
  return static_cast<int>(log.Duration().Get());
}

void Write(Outdoor::OutdoorLog& log, int version) {
  // Every header field is tied to the version: the name "version 4" and a distance of 40.0 for
  // version 4. A header from one save next to samples from another is caught.
  log.LogStatus().Set(Outdoor::LogStatusValue::kDownloaded);
  log.LogName().Set(NameOf(version).c_str());
  log.Duration().Set(version);
  log.Distance().Set(10.0 * version);
  std::vector<Outdoor::OutdoorSampleData> samples;
  for (std::size_t i = 0; i < SampleCount(version); ++i) {
    samples.push_back(Sample(version, i));
  }
  log.Samples().Set(samples);
}

std::string Check(Outdoor::OutdoorLog& log, int version) {
  // Only status, name and distance are compared here; the samples are checked below.
  if (log.LogStatus().Get() != Outdoor::LogStatusValue::kDownloaded ||
      log.LogName().Text() != NameOf(version) || log.Distance().Get() != 10.0 * version) {
    return "fields of another version or none";
  }
  const auto samples = log.Samples().Get();
  // The count is compared first, so the loop can rebuild the expected sample for each index of the
  // same length.
  if (samples.size() != SampleCount(version)) {
    return std::to_string(samples.size()) + " samples, not " + std::to_string(SampleCount(version));
  }
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const auto expected = Sample(version, i);
    if (samples[i].latitude != expected.latitude || samples[i].longitude != expected.longitude ||
        samples[i].altitude != expected.altitude) {
      return "sample " + std::to_string(i) + " of another version";
    }
  }
  // An empty string is the sign that the log matches `version` in full.
  return "";
}

}  // namespace Halvo::Testing::LogVersion
