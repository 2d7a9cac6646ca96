// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "storage/OutdoorData.h"
#include "storage/TimeType.h"

namespace Halvo::Outdoor {

class OutdoorLog;

// The user's regional short date and short time. This library does not use Qt; the program
// hands in texts from QLocale. The default uses the C library's current locale (LC_TIME):
// "%x" for the date and "%H:%M" for the time, which in the "C" locale read "06/15/24" and
// "14:05".
struct RegionalDateTime {
  using Format = std::function<std::string(const SwToolkit::time_type&)>;
  Format shortDate;
  Format shortTime;

  static RegionalDateTime CurrentLocale();
};

// The name of a track: its start time as a calendar date-time (a time that does not convert
// stands in as 1 January 2006 11:11:11), the short date, one space and the short time.
std::string TrackName(const SwToolkit::time_type& start, const RegionalDateTime& format);

// One coordinate line's triple, as "%lf,%lf,%d" of longitude, latitude and altitude would
// print it in the "C" locale whatever the locale is: six decimals with a '.', the altitude in
// whole metres with its fraction dropped (an altitude beyond the int range is clamped to it,
// one that is not a number is 0).
std::string KmlCoordinates(const OutdoorSampleData& sample);

// The whole KML file: a placemark with the track as a red line string, one coordinate line
// per sample, every line ended by CR LF.
std::string KmlDocument(const std::string& trackName,
                        const std::vector<OutdoorSampleData>& samples);

// The KML file beside a container file: the same folder and base name, extension ".kml".
std::filesystem::path KmlPathFor(const std::filesystem::path& containerFile);

// Why the log's track cannot be written out for another program, in words for the user: its
// file (the container at `container`) is damaged or no longer yields the samples. Empty when
// it can; an export of such a log would be an empty track.
std::string UnexportableReason(OutdoorLog& log, const std::filesystem::path& container);

// Writes the text to a new file beside the target and renames it over the target, so an
// existing file is replaced only by a complete one. On failure the reason is in *error and
// nothing is left behind.
bool WriteFileReplacing(const std::filesystem::path& path, const std::string& text,
                        std::string* error);

}  // namespace Halvo::Outdoor
