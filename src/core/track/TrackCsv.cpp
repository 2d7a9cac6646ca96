// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/track/TrackCsv.h"

#include <charconv>

#include "export/KmlWriter.h"
#include "storage/OutdoorLog.h"
#include "storage/UtcTime.h"

namespace Halvo::Outdoor::Track {
namespace {

void AppendFixed(std::string& text, double value, int decimals) {
  text += FixedText(value, decimals);
}

}  // namespace

// std::to_chars never uses the locale, so the decimal point is always '.'.
std::string FixedText(double value, int decimals) {
  char buffer[400];  // enough for any double in fixed notation
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  // result.ptr marks the end of the written characters; the buffer has no terminator, and none is
  // needed.
  return std::string(buffer, result.ptr);
}

std::string CsvDocument(const TrackStatistics& track) {
  // One header line, and CR LF after every line including the last.
  std::string text = "time_utc,latitude,longitude,altitude_m,distance_m,speed_kmh\r\n";
  text.reserve(text.size() + track.Profile().size() * 80);
  for (const ProfilePoint& point : track.Profile()) {
    // Without a time the field stays empty, and the row starts with the comma.
    if (point.utcSeconds) {
      text += Storage::IsoUtcText(*point.utcSeconds);
    }
    text += ',';
    AppendFixed(text, point.latitude, 7);
    text += ',';
    AppendFixed(text, point.longitude, 7);
    text += ',';
    AppendFixed(text, point.altitude, 1);
    text += ',';
    AppendFixed(text, point.distanceM, 1);
    text += ',';
    // No speed leaves an empty last field before the line end.
    if (point.speedKmh) {
      AppendFixed(text, *point.speedKmh, 2);
    }
    text += "\r\n";
  }
  return text;
}

// Works on a copy: "/a/x.dat" becomes "/a/x.csv", and a name with no extension gets ".csv" added.
std::filesystem::path CsvPathFor(const std::filesystem::path& containerFile) {
  std::filesystem::path csv = containerFile;
  return csv.replace_extension(".csv");
}

bool WriteCsvFile(OutdoorLog& log, const std::filesystem::path& path, std::string* error) {
  // The times are held in a local vector because the statistics take only a pointer to them, and
  // it must stay valid while the document is built.
  const std::vector<SampleTime> times = log.SampleTimes().Get();
  const TrackStatistics track(log.Samples().Get(), &times);
  return WriteFileReplacing(path, CsvDocument(track), error);
}

}  // namespace Halvo::Outdoor::Track
