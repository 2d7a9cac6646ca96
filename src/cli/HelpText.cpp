#include "cli/HelpText.h"

#ifndef TRAILMILL_VERSION_TEXT
#error "TRAILMILL_VERSION_TEXT is set by the build"
#endif

namespace Halvo::Cli {
namespace {

constexpr const char* kManual =
    R"(TRAILMILL-CLI(1)                 User Commands                TRAILMILL-CLI(1)

NAME
       trailmill-cli - fetch the tracks of an R7 wrist unit from a terminal

SYNOPSIS
       trailmill-cli ports
       trailmill-cli [-p PORT] [-q] info|download
       trailmill-cli [-p PORT] [-q] download --wait [SECONDS]
       trailmill-cli [-q] export [LOG...|--all] [--out DIR] [--open]
       trailmill-cli [-p PORT] [-q] routes list|show N|put FILE|delete N
       trailmill-cli --help|--version

DESCRIPTION
       trailmill-cli does from a terminal or a script what the Trailmill
       program does in its window. It finds the wrist unit on a serial port,
       downloads its logs into the same log library, writes KML files with the
       same writer and marks the logs exported, so that the program shows them
       the same way afterwards. It also reads and writes the unit's routes.

COMMANDS
       ports  List the serial ports under their COM numbers: state (free;
              busy, held by another program; denied, you may not open it),
              kind (serial or bluetooth), device node and name.

       info   Find the unit, show its serial number and model, and list its
              logs: name, start, duration, distance, points, and whether each
              is stored in the log library and exported.

       download
              Download every log of the unit that is not yet stored. On a
              terminal a progress bar shows the transfer; otherwise one line
              is written for each step.

       export [LOG...|--all] [--out DIR] [--open]
              Write the KML file of each log beside its stored file and mark
              the log exported. A LOG is a name as info shows it (such as
              090516071204) or the path of a stored ".dat" file. Without LOG,
              the downloaded logs not exported yet; with --all, every
              downloaded log. The unit need not be attached.

       routes list
       routes show N
       routes put FILE
       routes delete N
              List the unit's routes, show the waypoints of route N, write the
              route of a GPX file (the <rtept lat= lon=> points of its one
              <rte>, with their <name>s; "-" reads standard input) as a new
              route, or delete route N. Routes count from 1.

OPTIONS
       -p, --port PORT
              Look for the unit on this port only: COMn, or a device path such
              as /dev/ttyUSB0. Without it the unit is searched for as the
              program does: the forced port of the settings, else the port
              where it last answered, else every port.

       --wait [SECONDS]
              With download: if no unit answers, wait for one instead of
              ending with status 3. A serial port that appears (the unit
              plugged in) is searched at once, the ports already there every
              few seconds. After SECONDS without a unit, status 3; without
              SECONDS, until the unit comes or Ctrl-C (status 130). A download
              under way is never cut short by the time.

       --all  Export every downloaded log, exported or not.

       -o, --out DIR
              Also copy each KML file into DIR (created when missing).

       --open Open each KML file in Google Earth, or with the desktop's viewer
              for KML files when Google Earth is not installed.

       -q, --quiet
              Write nothing but the listings and errors.

       -h, --help
              Show this text.

       --version
              Show the versions of this program and of its device library.

FILES
       Settings, shared with trailmill and its device library (sections
       "Port Settings" and "Port Names": COM200=/dev/pts/4 gives a device
       node a COM number):
              %SETTINGS%
       Log library, one DEVICE<serial> folder per unit:
              %LIBRARY%
       ErrorLog.txt, in the current folder: diagnostics.

EXIT STATUS
       0      Success.
       1      Failure: a file could not be read or written, a GPX file is
              not valid, the device library is missing, the unit refused.
       2      The command line is not understood.
       3      No unit answered, the unit was lost, or the port is missing,
              busy or denied.
       130    Interrupted; logs being downloaded are fetched again next time.

       On failure one line on standard error says why.

EXAMPLES
       trailmill-cli download
              Store every new log of the unit in the log library.

       trailmill-cli export --out ~/tracks
              Write the new logs as KML files and copy them to ~/tracks.

       trailmill-cli download --wait 300
              Store the new logs of the unit plugged in within five minutes.

       trailmill-cli --port /dev/ttyUSB0 info
              List the logs of the unit on the first USB serial adapter.
)";

void Replace(std::string& text, const std::string& placeholder, const std::string& value) {
  const std::size_t at = text.find(placeholder);
  if (at != std::string::npos) {
    text.replace(at, placeholder.size(), value);
  }
}

}  // namespace

std::string HelpText(const HelpPlaces& places) {
  std::string text = kManual;
  Replace(text, "%SETTINGS%", places.settingsFile.string());
  Replace(text, "%LIBRARY%", places.logLibrary.string());
  return text;
}

std::string VersionText(const std::string& libraryVersion) {
  return std::string("trailmill-cli ") + TRAILMILL_VERSION_TEXT + "\nlibr7 " + libraryVersion +
         "\n";
}

}  // namespace Halvo::Cli
