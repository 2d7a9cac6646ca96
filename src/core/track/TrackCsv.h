// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>

#include "core/track/TrackStatistics.h"

namespace Halvo::Outdoor {
class OutdoorLog;
}

namespace Halvo::Outdoor::Track {

// A track as CSV for spreadsheets (RFC 4180: comma-separated, CR LF line ends, a header
// line): one row per point with a position of its own, the columns
//   time_utc     "2009-06-14T07:12:05Z", empty for a log without times
//   latitude     degrees, seven decimals (the unit's resolution)
//   longitude    degrees, seven decimals
//   altitude_m   metres as the unit recorded them, one decimal
//   distance_m   along the track from its first point, metres, one decimal
//   speed_kmh    filtered speed, two decimals; empty without times and at the last seconds
// Numbers are written with '.' whatever the locale, so every spreadsheet reads them alike.
std::string CsvDocument(const TrackStatistics& track);

// The value with the given number of decimals and '.' as the decimal point, whatever the
// locale (as CSV and JSON readers expect).
std::string FixedText(double value, int decimals);

// The CSV file beside a container file: the same folder and base name, extension ".csv".
std::filesystem::path CsvPathFor(const std::filesystem::path& containerFile);

// Writes the log's track to the file, replacing it only by a complete one; the log is left
// as it is (not marked exported). On failure the reason is in *error.
bool WriteCsvFile(OutdoorLog& log, const std::filesystem::path& path, std::string* error);

}  // namespace Halvo::Outdoor::Track
