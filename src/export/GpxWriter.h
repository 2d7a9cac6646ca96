// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "export/KmlWriter.h"
#include "storage/OutdoorData.h"

namespace Halvo::Outdoor {

class OutdoorLog;

// A stored log as a GPX 1.1 file, the format route planners, GIS tools and map sites read:
// one <trk> named like the KML placemark, one <trkseg>, one <trkpt> per sample with lat, lon
// (seven decimals, the unit's resolution), ele in metres and, when the log has times, <time>
// in UTC ("2009-06-14T07:12:05Z"); <metadata> holds the log's start time when it is known.
// A sample whose position is no place on earth (not a number, or out of range) is left out,
// since readers refuse the whole file for one such point, and so is a sample that repeats
// the previous point for want of a position of its own. times is used only when it holds
// one entry per sample; a log without times gets no <time> at all, rather than made-up ones.
std::string GpxDocument(const std::string& trackName, const std::vector<OutdoorSampleData>& samples,
                        const std::vector<SampleTime>* times = nullptr,
                        std::optional<std::int64_t> startUtc = std::nullopt);

// The log's start in UTC; none for a log without times.
std::optional<std::int64_t> LogStartUtc(OutdoorLog& log);

// The GPX file beside a container file: the same folder and base name, extension ".gpx".
std::filesystem::path GpxPathFor(const std::filesystem::path& containerFile);

// Writes the log's track to the file, replacing it only by a complete one. Unlike the KML
// export, it leaves the log as it is: saving a copy for another program is not "exported".
// On failure (an unexportable log among them) the reason is in *error.
bool WriteGpxFile(OutdoorLog& log, const std::filesystem::path& path,
                  const RegionalDateTime& format, std::string* error);

}  // namespace Halvo::Outdoor
