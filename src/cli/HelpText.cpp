// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/HelpText.h"

#include "Version.h"

namespace Halvo::Cli {
namespace {

// The common invocations only: the manual page trailmill-cli(1) is the full text.
constexpr const char* kUsage =
    R"(Usage: trailmill-cli [-p PORT] [-q] COMMAND
Fetch the tracks of an R7 GPS wrist unit from a terminal.

  trailmill-cli ports                   list the serial ports and their COM numbers
  trailmill-cli [-p PORT] info          show the unit and its logs
  trailmill-cli [-p PORT] download      store every new log of the unit
  trailmill-cli [-p PORT] download --wait [SECONDS]
                                        wait for the unit to be plugged in, then download
  trailmill-cli export [LOG...|--all] [--format kml|gpx|csv] [--out DIR] [--open]
                                        write logs as KML (marked exported), GPX or CSV
  trailmill-cli stats [LOG...|--all] [--json]
                                        distance, times, speeds, ascent of stored logs
  trailmill-cli [-p PORT] routes list|show N|put FILE.gpx|delete N
  trailmill-cli --version

PORT is COMn or a device path such as /dev/ttyUSB0.
Exit status: 0 success, 1 failure, 2 wrong usage, 3 no unit, 130 interrupted.

Settings:      %SETTINGS%
Log library:   %LIBRARY%
Error log:     %ERRORLOG%

The full manual: man trailmill-cli
)";

// Replaces only the first occurrence of the placeholder, and a text without it is left as it is.
// Each placeholder appears once in kUsage, so one call per placeholder is enough.
void Replace(std::string& text, const std::string& placeholder, const std::string& value) {
  const std::size_t at = text.find(placeholder);
  if (at != std::string::npos) {
    text.replace(at, placeholder.size(), value);
  }
}

}  // namespace

// Fills the three places into the usage text in turn, each with its path's native string form.
// Every search starts again at the beginning of the text as it stands after the earlier
// replacements.
std::string HelpText(const HelpPlaces& places) {
  std::string text = kUsage;
  Replace(text, "%SETTINGS%", places.settingsFile.string());
  Replace(text, "%LIBRARY%", places.logLibrary.string());
  Replace(text, "%ERRORLOG%", places.errorLog.string());
  return text;
}

// Two lines: the program's version from TRAILMILL_VERSION_TEXT, then "libr7" followed by whatever
// the caller passes. In Program.cpp that is LibraryVersion, which gives "not found at PATH" when
// the library has no version.
std::string VersionText(const std::string& libraryVersion) {
  return std::string("trailmill-cli ") + TRAILMILL_VERSION_TEXT + "\nlibr7 " + libraryVersion +
         "\n";
}

}  // namespace Halvo::Cli
