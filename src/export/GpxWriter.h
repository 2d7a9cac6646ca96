#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "export/KmlWriter.h"
#include "storage/OutdoorData.h"

namespace Halvo::Outdoor {

class OutdoorLog;

// A stored log as a GPX 1.1 file, the format route planners, GIS tools and map sites read:
// one <trk> named like the KML placemark, one <trkseg>, one <trkpt> per sample with lat, lon
// (seven decimals, the unit's resolution) and ele in metres. The samples carry no time of their
// own, so no <time> is written. A sample whose position is no place on earth (not a number, or out
// of range) is left out, since readers refuse the whole file for one such point.
std::string GpxDocument(const std::string& trackName,
                        const std::vector<OutdoorSampleData>& samples);

// The GPX file beside a container file: the same folder and base name, extension ".gpx".
std::filesystem::path GpxPathFor(const std::filesystem::path& containerFile);

// Writes the log's track to the file, replacing it only by a complete one. Unlike the KML
// export, it leaves the log as it is: saving a copy for another program is not "exported".
// On failure (an unexportable log among them) the reason is in *error.
bool WriteGpxFile(OutdoorLog& log, const std::filesystem::path& path,
                  const RegionalDateTime& format, std::string* error);

}  // namespace Halvo::Outdoor
