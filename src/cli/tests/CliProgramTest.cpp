// SPDX-License-Identifier: GPL-3.0-or-later
// The built trailmill-cli against the simulated unit, in a program folder of its own (a copy
// of the program and of the device library, as an installation beside trailmill has them),
// next to the application core run here as the desktop program runs it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDate>
#include <QLocale>
#include <QTime>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/events/Events.h"
#include "core/managers/AppManager.h"
#include "core/managers/LogManager.h"
#include "core/testing/FlowHarness.h"
#include "export/KmlWriter.h"
#include "platform/SettingsFile.h"
#include "storage/OutdoorLog.h"
#include "testing/BinFolder.h"
#include "testing/CliRun.h"
#include "testing/SimProcess.h"

namespace {

namespace fs = std::filesystem;
using Halvo::Testing::BinFolder;
using namespace std::chrono_literals;
using Halvo::Testing::CliRun;
using Halvo::Testing::SimProcess;
using namespace Halvo::Outdoor;

constexpr int kSimPort = 200;
constexpr std::size_t kSampleLogs = 6;
constexpr const char* kSampleSerial = "05180099";

std::string Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Names and contents of the files of a folder.
std::map<std::string, std::string> FilesIn(const fs::path& folder) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    files[entry.path().filename().string()] = Contents(entry.path());
  }
  return files;
}

std::vector<fs::path> WithExtension(const fs::path& folder, const std::string& extension) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (entry.path().extension() == extension) {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// A file system of its own and of the given size on a folder, so that a test can fill the
// disk for real; unmounted when it goes.
class SmallDisk {
 public:
  SmallDisk(const fs::path& folder, const std::string& size) : folder_(folder) {
    fs::create_directories(folder);
    mounted_ = Mount(size, 0);
    if (!mounted_) {
      error_ = std::strerror(errno);
    }
  }
  ~SmallDisk() {
    if (mounted_) {
      ::umount2(folder_.c_str(), MNT_DETACH);
    }
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Error() const { return error_; }
  // Room again, without losing what is on it.
  bool Resize(const std::string& size) { return Mount(size, MS_REMOUNT); }

 private:
  bool Mount(const std::string& size, unsigned long flags) {
    const std::string options = "size=" + size;
    return ::mount("tmpfs", folder_.c_str(), "tmpfs", flags, options.c_str()) == 0;
  }

  fs::path folder_;
  bool mounted_ = false;
  std::string error_;
};

// Tells loudly that a full disk could not be tried here, rather than passing silently.
#define SKIP_UNLESS_MOUNTED(disk)                                                                \
  if (!(disk).Mounted()) {                                                                       \
    GTEST_SKIP() << "NOT TESTED: a small file system cannot be mounted here (" << (disk).Error() \
                 << "); run as root where mount -t tmpfs works";                                 \
  }

int LineCount(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// How the desktop program names a track: the regional short date and short time.
RegionalDateTime ProgramTrackNames() {
  return {[](const Halvo::SwToolkit::time_type& t) {
            return QLocale::system()
                .toString(QDate(t.year, t.month, t.day), QLocale::ShortFormat)
                .toStdString();
          },
          [](const Halvo::SwToolkit::time_type& t) {
            return QLocale::system()
                .toString(QTime(t.hour, t.minute, t.second), QLocale::ShortFormat)
                .toStdString();
          }};
}

class CliProgramTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A regional format unlike the C locale's, for the program here and every run.
    ::setenv("LC_ALL", "de_CH.UTF-8", 1);
    ::unsetenv("LANG");
    Home() = fs::path(::testing::TempDir()) / ("trailmill-cli-" + std::to_string(::getpid()));
    fs::remove_all(Home());
    fs::create_directories(Home());
    fs::copy_file(BinFolder() / "trailmill-cli", Home() / "trailmill-cli");
    fs::copy_file(fs::canonical(BinFolder() / "libr7.so"), Home() / "libr7.so.1");
  }

  static void TearDownTestSuite() { fs::remove_all(Home()); }

  void SetUp() override {
    for (const auto& entry : fs::directory_iterator(Home())) {
      const std::string name = entry.path().filename().string();
      if (name != "trailmill-cli" && name != "libr7.so.1") {
        fs::remove_all(entry.path());
      }
    }
  }

  static fs::path& Home() {
    static fs::path home;
    return home;
  }
  static fs::path UnitFolder() { return Home() / (std::string("DEVICE") + kSampleSerial); }
  static Halvo::Platform::SettingsFile Settings() {
    return Halvo::Platform::SettingsFile(Home() / "trailmill.ini");
  }

  // A simulated unit, named COM200 in the settings; forced unless the run names its port.
  static std::unique_ptr<SimProcess> StartUnit(bool forced,
                                               std::vector<std::string> arguments = {}) {
    auto sim = std::make_unique<SimProcess>(BinFolder() / "r7sim", arguments);
    EXPECT_FALSE(sim->DevicePath().empty()) << "r7sim did not start";
    Settings().WriteString("Port Names", "COM" + std::to_string(kSimPort), sim->DevicePath());
    if (forced) {
      Settings().WriteInteger("Port Settings", "ForcePortNr", kSimPort);
    }
    return sim;
  }

  static CliRun::Result Run(const std::vector<std::string>& arguments, bool terminal = false) {
    CliRun run(Home() / "trailmill-cli", arguments, Home(), terminal);
    return run.Finish(120s);
  }

  // The run succeeded and said nothing on standard error.
  static CliRun::Result RunOk(const std::vector<std::string>& arguments) {
    CliRun::Result result = Run(arguments);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    return result;
  }

  // The sample unit, plugged in, with every log downloaded by trailmill-cli.
  static std::unique_ptr<SimProcess> DownloadedUnit() {
    auto sim = StartUnit(true);
    RunOk({"download", "-q"});
    return sim;
  }

  // An export that succeeded and said so in a line per log of the sample unit.
  static CliRun::Result ExportEach(const std::vector<std::string>& arguments) {
    CliRun::Result result = RunOk(arguments);
    EXPECT_EQ(LineCount(result.out), static_cast<int>(kSampleLogs)) << result.out;
    return result;
  }
};

TEST_F(CliProgramTest, InfoListsTheLogsAgainstTheLibraryAndLeavesItAsItWas) {
  auto sim = StartUnit(true);
  const auto result = RunOk({"info"});
  EXPECT_NE(result.out.find("Unit: serial 05180099, model 93\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("090516071204   16.05.09 07:12:04         00:43       3.31 km     520  "
                            "no     no\n"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("6 logs on the unit.\n"), std::string::npos);
  // The listing downloaded nothing, and the logs it matched were put away again.
  EXPECT_TRUE(WithExtension(UnitFolder(), ".dat").empty());
  // The device library found the unit through the program's settings file.
  EXPECT_EQ(Settings().ReadInteger("Port Settings", "LastGoodPort", -1), kSimPort);
  EXPECT_FALSE(fs::exists(Home() / "trailmill-cli.ini"));

  // Once downloaded, the logs show as stored.
  RunOk({"download", "--quiet"});
  const auto again = RunOk({"info"});
  EXPECT_NE(again.out.find("    520  yes    no\n"), std::string::npos) << again.out;
}

// The desktop program's core, here in this process with a queue for its window, stores the
// sample unit's logs in a folder of its own.
std::map<std::string, std::string> FilesTheProgramWrites(const fs::path& root) {
  namespace Flow = Halvo::Testing::FlowHarness;
  Flow::StartManagers(Flow::Window(), root);
  const Flow::PluggedUnit sim;
  Halvo::Testing::Journal journal;
  AppManager::Instance().Connect();
  EXPECT_TRUE(Flow::Window().RunUntil([&] { return journal.ready > 0; }, 60s))
      << "the program never got ready";
  Flow::Settle(Flow::Window());
  LogManager::Instance().clear();  // saves and lets go of the logs
  return FilesIn(root / (std::string("DEVICE") + kSampleSerial));
}

TEST_F(CliProgramTest, DownloadStoresTheFilesTheProgramStores) {
  auto sim = StartUnit(true);
  const auto result = RunOk({"download"});
  // Not a terminal: plain lines, no bar.
  EXPECT_EQ(result.out.find('\r'), std::string::npos);
  EXPECT_NE(result.out.find("Downloading: 11.07.09 05:31:45\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("Stored 090711053145.dat: 11.07.09 05:31:45, 4000 points\n"),
            std::string::npos);
  EXPECT_NE(result.out.find("Downloaded 6 logs into " + UnitFolder().string() + "/\n"),
            std::string::npos)
      << result.out;

  // The files name their own path: the program writes its files in the same place.
  const auto cli = FilesIn(UnitFolder());
  fs::remove_all(UnitFolder());
  const auto program = FilesTheProgramWrites(Home());
  ASSERT_EQ(program.size(), 2 * kSampleLogs);  // each log with its preview
  ASSERT_EQ(cli.size(), program.size());
  for (const auto& [name, contents] : program) {
    ASSERT_TRUE(cli.count(name)) << name;
    EXPECT_TRUE(cli.at(name) == contents) << name << " differs from the program's";
  }

  // The program (and this) then sees every log as downloaded.
  const auto again = RunOk({"download"});
  EXPECT_NE(again.out.find("Nothing to download: every log of unit 05180099 (6 logs) is stored"),
            std::string::npos)
      << again.out;
  EXPECT_EQ(FilesIn(UnitFolder()), cli);
}

TEST_F(CliProgramTest, DownloadOnATerminalShowsAProgressBar) {
  auto sim = StartUnit(true);
  const auto result = Run({"download"}, true);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("\r\033[K[##############################] 100%"), std::string::npos);
  EXPECT_NE(result.out.find("Downloaded 6 logs"), std::string::npos);
}

TEST_F(CliProgramTest, ExportWritesTheProgramsKmlAndMarksTheLogsExported) {
  auto sim = DownloadedUnit();
  const auto result = ExportEach({"export"});
  const auto containers = WithExtension(UnitFolder(), ".dat");
  ASSERT_EQ(containers.size(), kSampleLogs);
  for (const fs::path& container : containers) {
    OutdoorLog log(container.string());
    EXPECT_EQ(log.LogStatus().Get(), LogStatusValue::kExported) << container;
    const std::string expected =
        KmlDocument(TrackName(log.StartTime().Get(), ProgramTrackNames()), log.Samples().Get());
    EXPECT_TRUE(Contents(KmlPathFor(container)) == expected) << container;
  }
  EXPECT_NE(Contents(UnitFolder() / "090516071204.kml").find("<name>16.05.09 07:12</name>"),
            std::string::npos);

  // Nothing new to export; --all writes them again, and copies them where asked.
  EXPECT_NE(RunOk({"export"}).out.find("Nothing to export"), std::string::npos);
  const fs::path out = Home() / "tracks";
  RunOk({"export", "--all", "--out", out.string(), "-q"});
  EXPECT_EQ(WithExtension(out, ".kml").size(), kSampleLogs);
  EXPECT_EQ(Contents(out / "090711053145.kml"), Contents(UnitFolder() / "090711053145.kml"));
  EXPECT_NE(RunOk({"info"}).out.find("    520  yes    yes\n"), std::string::npos);
}

TEST_F(CliProgramTest, ExportOfOneLogByNameOrPathLeavesTheOthers) {
  auto sim = DownloadedUnit();
  RunOk({"export", "090516071204", (UnitFolder() / "090606080510.dat").string()});
  for (const fs::path& container : WithExtension(UnitFolder(), ".dat")) {
    const bool chosen = container.stem() == "090516071204" || container.stem() == "090606080510";
    EXPECT_EQ(OutdoorLog(container.string()).LogStatus().Get(),
              chosen ? LogStatusValue::kExported : LogStatusValue::kDownloaded)
        << container;
    EXPECT_EQ(fs::exists(KmlPathFor(container)), chosen) << container;
  }
}

TEST_F(CliProgramTest, AKmlThatCannotBeWrittenFailsTheExportWithItsReason) {
  auto sim = DownloadedUnit();
  const fs::path container = UnitFolder() / "090516071204.dat";
  fs::create_directory(KmlPathFor(container));  // a folder holds the KML file's name
  const auto result = Run({"export", "090516071204"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(
      result.err.rfind("trailmill-cli: Export stopped: the KML file could not be written (", 0), 0u)
      << result.err;
  EXPECT_EQ(LineCount(result.err), 1);
  EXPECT_EQ(OutdoorLog(container.string()).LogStatus().Get(), LogStatusValue::kDownloaded);
}

// What a command prints on standard output.
std::string Output(const std::string& command) {
  std::string text;
  if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) {
      text.append(chunk, n);
    }
    EXPECT_EQ(::pclose(pipe), 0) << command;
  }
  return text;
}

using Position = std::pair<double, double>;  // latitude, longitude

// The track points a reader prints, one on each line that the pattern takes: two numbers,
// latitude first unless the pattern names longitude first.
std::vector<Position> PointsIn(const std::string& printed, const char* pattern,
                               bool longitudeFirst) {
  std::istringstream lines(printed);
  std::vector<Position> points;
  for (std::string line; std::getline(lines, line);) {
    double first = 0;
    double second = 0;
    if (std::sscanf(line.c_str(), pattern, &first, &second) == 2) {
      points.push_back(longitudeFirst ? Position(second, first) : Position(first, second));
    }
  }
  return points;
}

// As gpsbabel reads them, written out again by its own GPX writer (its other formats round to
// six decimals).
std::vector<Position> GpsbabelPoints(const fs::path& gpx) {
  return PointsIn(Output("gpsbabel -t -i gpx -f '" + gpx.string() + "' -o gpx -F -"),
                  " <trkpt lat=\"%lf\" lon=\"%lf\"", false);
}

// As GDAL's GPX driver reads them: "POINT (lon lat ele)" per feature.
std::vector<Position> OgrPoints(const fs::path& gpx) {
  return PointsIn(Output("ogrinfo -ro -q '" + gpx.string() + "' track_points"),
                  " POINT%*[Z ](%lf %lf", true);
}

// GPX is read by programs nobody here wrote; the logs stay as they were, not exported.
TEST_F(CliProgramTest, GpxExportIsReadBackByOtherProgramsAndLeavesTheLogsUnexported) {
  auto sim = DownloadedUnit();
  const fs::path out = Home() / "gpx";
  const auto result = ExportEach({"export", "--format", "gpx", "--out", out.string()});
  const auto containers = WithExtension(UnitFolder(), ".dat");
  ASSERT_EQ(containers.size(), kSampleLogs);
  for (const fs::path& container : containers) {
    OutdoorLog log(container.string());
    EXPECT_EQ(log.LogStatus().Get(), LogStatusValue::kDownloaded) << container;
    EXPECT_FALSE(fs::exists(KmlPathFor(container))) << container;
    const fs::path gpx = out / container.filename().replace_extension(".gpx");
    EXPECT_EQ(Contents(gpx), Contents(UnitFolder() / gpx.filename()));
    // A point the unit repeated for want of a fix of its own is not written.
    ASSERT_TRUE(log.HasSampleTimes()) << container;
    std::vector<OutdoorSampleData> samples;
    const auto times = log.SampleTimes().Get();
    const auto all = log.Samples().Get();
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (!times[i].IsRepeat()) {
        samples.push_back(all[i]);
      }
    }
    for (const auto& points : {GpsbabelPoints(gpx), OgrPoints(gpx)}) {
      ASSERT_EQ(points.size(), samples.size()) << gpx;
      for (std::size_t i = 0; i < samples.size(); ++i) {
        EXPECT_NEAR(points[i].first, samples[i].latitude, 0.6e-7) << gpx << " point " << i;
        EXPECT_NEAR(points[i].second, samples[i].longitude, 0.6e-7) << gpx << " point " << i;
      }
    }
  }
  EXPECT_NE(Contents(UnitFolder() / "090516071204.gpx").find("<name>16.05.09 07:12</name>"),
            std::string::npos);
  EXPECT_NE(RunOk({"export"}).out.find("Exported"), std::string::npos);
}

// Python's csv and json modules, as a user's script reads what the command line writes.
constexpr const char* kReadCsv = R"(
import csv, sys, datetime
for path in sys.argv[1:]:
    with open(path, newline='') as f:
        rows = list(csv.DictReader(f))
    for row in rows:
        when = datetime.datetime.strptime(row['time_utc'], '%Y-%m-%dT%H:%M:%SZ')
        print(int(when.replace(tzinfo=datetime.timezone.utc).timestamp()), row['latitude'],
              row['longitude'], row['altitude_m'], row['distance_m'], row['speed_kmh'] or '-')
    print('end', len(rows))
)";

constexpr const char* kReadJson = R"(
import json, sys
logs = json.load(sys.stdin)
keys = ['log', 'start', 'points', 'distance_m', 'duration_s', 'moving_time_s',
        'avg_moving_speed_kmh', 'max_speed_kmh', 'ascent_m', 'descent_m', 'min_altitude_m',
        'max_altitude_m']
for log in logs:
    assert list(log.keys()) == keys, log.keys()
    print(log['log'], log['start'], log['points'], log['distance_m'], log['duration_s'],
          log['ascent_m'])
)";

std::string Python(const std::string& script, const std::string& arguments,
                   const std::string& input = "") {
  const fs::path file = fs::path(::testing::TempDir()) / "trailmill-cli-read.py";
  std::ofstream(file) << script;
  return Output("printf '%s' '" + input + "' | /usr/bin/python3 '" + file.string() + "' " +
                arguments);
}

TEST_F(CliProgramTest, CsvExportIsReadByPythonsCsvModuleWithEveryPointAndItsTime) {
  auto sim = DownloadedUnit();
  const auto result = ExportEach({"export", "--all", "--format", "csv"});
  for (const fs::path& container : WithExtension(UnitFolder(), ".dat")) {
    OutdoorLog log(container.string());
    EXPECT_EQ(log.LogStatus().Get(), LogStatusValue::kDownloaded) << container;
    const auto samples = log.Samples().Get();
    const auto times = log.SampleTimes().Get();
    std::istringstream rows(
        Python(kReadCsv, "'" + fs::path(container).replace_extension(".csv").string() + "'"));
    std::size_t row = 0;
    double lastDistance = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
      if (times[i].IsRepeat() || (samples[i].latitude == 0 && samples[i].longitude == 0)) {
        continue;
      }
      std::int64_t time = 0;
      double latitude = 0, longitude = 0, altitude = 0, distance = 0;
      std::string speed;
      ASSERT_TRUE(rows >> time >> latitude >> longitude >> altitude >> distance >> speed)
          << container << " row " << row;
      EXPECT_EQ(time, times[i].utcSeconds) << container << " row " << row;
      EXPECT_NEAR(latitude, samples[i].latitude, 1e-7) << container << " row " << row;
      EXPECT_NEAR(longitude, samples[i].longitude, 1e-7) << container << " row " << row;
      EXPECT_EQ(altitude, samples[i].altitude) << container << " row " << row;
      EXPECT_GE(distance, lastDistance) << container << " row " << row;
      lastDistance = distance;
      ++row;
    }
    std::string end;
    std::size_t count = 0;
    EXPECT_TRUE(rows >> end >> count);
    EXPECT_EQ(end, "end");
    EXPECT_EQ(count, row) << container;
  }
}

TEST_F(CliProgramTest, StatsGiveEveryLogsFiguresAsATableOrAsJsonWithoutTheUnit) {
  DownloadedUnit();  // and unplugged again
  // A log stored before times were kept: the figures that need them are null.
  const std::vector<fs::path> containers = WithExtension(UnitFolder(), ".dat");
  ASSERT_EQ(containers.size(), kSampleLogs);
  {
    OutdoorLog old(containers[0].string());
    old.SampleTimes().Set({});
  }
  const auto json = RunOk({"stats", "--json"});
  std::istringstream lines(Python(kReadJson, "", json.out));
  std::size_t logs = 0;
  for (std::string name, start, points, distance, duration, ascent;
       lines >> name >> start >> points >> distance >> duration >> ascent; ++logs) {
    ASSERT_LT(logs, containers.size());
    EXPECT_EQ(name, containers[logs].stem().string());
    if (logs == 0) {
      EXPECT_EQ(start, "None");
      EXPECT_EQ(duration, "None");
    } else {
      EXPECT_EQ(start.size(), 20u) << start;
      EXPECT_EQ(start.back(), 'Z') << start;
      EXPECT_NE(duration, "None");
    }
    EXPECT_GT(std::stod(distance), 0) << name;
    EXPECT_NE(ascent, "None");
  }
  EXPECT_EQ(logs, kSampleLogs) << json.out;

  // One log by name, as a table.
  const auto table = RunOk({"stats", containers[1].stem().string()});
  EXPECT_EQ(LineCount(table.out), 3) << table.out;
  EXPECT_NE(table.out.find(containers[1].stem().string()), std::string::npos) << table.out;
  const auto unknown = Run({"stats", "nosuchlog"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.err.find("nosuchlog"), std::string::npos) << unknown.err;
}

TEST_F(CliProgramTest, RoutePutThenShowReadsBackItsNamesAndCoordinates) {
  auto sim = StartUnit(false);
  const std::string port = "COM" + std::to_string(kSimPort);
  const auto before = RunOk({"--port", port, "routes", "list"});
  ASSERT_EQ(LineCount(before.out), 3) << before.out;  // the heading and the sample's two routes

  const fs::path gpx = Home() / "ridge.gpx";
  // A byte-order mark, a namespace prefix, CDATA and entities, as other programs write them.
  std::ofstream(gpx) << "\xEF\xBB\xBF"
                        R"(<?xml version="1.0" encoding="UTF-8"?>
<g:gpx version="1.1" creator="test" xmlns:g="http://www.topografix.com/GPX/1/1">
  <g:rte><g:name>Ridge&#32;walk &#xE9;t&#xE9;!</g:name>
    <g:rtept lat="46.5584000" lon="7.9790000"><g:name><![CDATA[Kleine Scheidegg]]></g:name></g:rtept>
    <g:rtept lat="46.5771234" lon="8.0052345"><g:name>Eiger&#x67;letscher</g:name></g:rtept>
    <g:rtept lat="-0.0000001" lon="-179.9999999"><g:name>Far away &#50;</g:name></g:rtept>
  </g:rte>
</g:gpx>
)";
  // The port as its device path this time.
  const auto put = RunOk(
      {"routes", "put", gpx.string(), "--port", Settings().ReadString("Port Names", port, "")});
  // Confirmed as the unit stores it: it keeps letters, digits and spaces only.
  EXPECT_EQ(put.out, "Route \"Ridge walk ete\" with 3 waypoints written to the unit.\n");

  const auto list = RunOk({"-p", port, "routes", "list"});
  EXPECT_NE(list.out.find("3      3      Ridge walk ete\n"), std::string::npos) << list.out;
  const auto show = RunOk({"-p", port, "routes", "show", "3"});
  EXPECT_EQ(show.out,
            "Route 3: Ridge walk ete, 3 waypoints\n"
            "POINT  LATITUDE     LONGITUDE     NAME\n"
            "1      46.5584000   7.9790000     Kleine Scheidegg\n"
            "2      46.5771234   8.0052345     Eigergletscher\n"
            "3      -0.0000001   -179.9999999  Far away 2\n");

  EXPECT_EQ(RunOk({"-p", port, "routes", "delete", "3"}).out, "Route 3 deleted.\n");
  EXPECT_EQ(RunOk({"-p", port, "routes", "list"}).out, before.out);
}

TEST_F(CliProgramTest, FailuresEndWithTheirStatusAndOneLine) {
  const fs::path longRoute = Home() / "long.gpx";
  {
    std::ofstream gpx(longRoute);
    gpx << "<gpx><rte>";
    for (int i = 0; i < 51; ++i) {
      gpx << "<rtept lat=\"1\" lon=\"" << i << "\"/>";
    }
    gpx << "</rte></gpx>";
  }
  std::ofstream(Home() / "bad.gpx") << "<gpx>\n<rte>\n<rtept lat=\"100\" lon=\"0\"/>\n</rte></gpx>";
  // A unit no COM number leads to.
  SimProcess unnamed(BinFolder() / "r7sim", {});
  const SimProcess* sim = &unnamed;
  // No unit behind the forced port: every search fails at once.
  Settings().WriteString("Port Names", "COM" + std::to_string(kSimPort), "/dev/nonexistent-r7");
  Settings().WriteString("Port Names", "COM201", "/dev/null");
  Settings().WriteInteger("Port Settings", "ForcePortNr", kSimPort);
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string error;
  } cases[] = {
      {{"info"}, 3, "no unit found: the search gave up after 10 attempts"},
      {{"routes", "list"}, 3, "no unit found on any serial port"},
      {{"--port", "/dev/nonexistent-r7", "download"},
       3,
       "no such port: COM200 (/dev/nonexistent-r7)"},
      {{"--port", "/dev/nonexistent-r8", "download"}, 3, "no such port: /dev/nonexistent-r8"},
      {{"--port", "COM200", "info"}, 3, "no such port: COM200 (/dev/nonexistent-r7)"},
      {{"--port", "COM999", "info"}, 3, "COM999 names no device node on this computer"},
      {{"--port", "/dev/zero", "info"}, 3, "/dev/zero is not a serial port"},
      {{"--port", "/dev/null", "info"}, 3, "COM201 (/dev/null) is not a serial port"},
      {{"--port", "COM201", "info"}, 3, "COM201 (/dev/null) is not a serial port"},
      {{"--port", sim->DevicePath(), "info"},
       3,
       sim->DevicePath() + " has no COM number: name it in section [Port Names] of " +
           (Home() / "trailmill.ini").string() + " (for example COM200=" + sim->DevicePath() + ")"},
      {{"--port", "ttyUSB0", "info"}, 2, "--port wants COMn or a device path, not \"ttyUSB0\""},
      {{"routes", "put", "bad.gpx"}, 1, "bad.gpx:3: lat must be decimal degrees from -90 to 90"},
      {{"routes", "put", "long.gpx"},
       1,
       "long.gpx: the route has 51 points; the unit takes at most 50 per route"},
      {{"routes", "put", "none.gpx"}, 1, "cannot read none.gpx: No such file or directory"},
      {{"export", "090516071204"},
       1,
       "no log \"090516071204\" in the log library " + Home().string()},
      {{"routes", "put", "-"}, 1, "standard input:1: no root element"},
      {{"download", "now"}, 2, "unexpected argument \"now\""},
      {{"download", "--wait", "-1"}, 2, "--wait takes a number of seconds (0 or more), not \"-1\""},
  };
  for (const auto& c : cases) {
    const auto result = Run(c.arguments);
    EXPECT_EQ(result.status, c.status) << c.error;
    EXPECT_EQ(result.err, "trailmill-cli: " + c.error + "\n");
    EXPECT_EQ(result.out, "") << c.error;
  }
}

// A unit without room: the route is refused with the reason, and nothing of it stays, however
// often the user tries.
TEST_F(CliProgramTest, ARouteWithoutRoomIsRefusedWithTheReasonAndLeavesNothing) {
  std::string fullList;
  for (int id = 1; id <= 100; ++id) {
    fullList += (id > 1 ? "," : "") + std::string(R"({"id": )") + std::to_string(id) +
                R"(, "name": "R)" + std::to_string(id) + R"(", "waypoints": []})";
  }
  const fs::path full = Home() / "full.json";
  std::ofstream(full) << R"({"serial": "05180001", "logs": [], "limits": {"routes": 100},
      "routes": [)" << fullList
                      << "]}";
  const fs::path small = Home() / "small.json";
  std::ofstream(small) << R"({"serial": "05180001", "logs": [], "limits": {"waypoints": 6}})";
  const fs::path gpx = Home() / "four.gpx";
  std::ofstream(gpx)
      << R"(<gpx><rte><name>Four</name><rtept lat="1" lon="1"/><rtept lat="1" lon="2"/>
      <rtept lat="1" lon="3"/><rtept lat="1" lon="4"/></rte></gpx>)";
  const std::string memoryFull =
      "trailmill-cli: the unit did not take the route \"Four\" (4 waypoints) and kept none of "
      "it: its memory, with 1 route of 4 waypoints, is most likely full; delete a route to make "
      "room\n";
  const struct {
    fs::path scenario;
    int puts;  // the first succeeds unless the unit is full from the start
    std::string error;
    std::size_t routesAfter;
  } cases[] = {
      {small, 3, memoryFull, 1},
      {full, 1,
       "trailmill-cli: the unit holds 100 routes, the most it takes; delete a route to make room\n",
       100},
  };
  for (const auto& c : cases) {
    auto sim = StartUnit(false, {"--scenario", c.scenario.string()});
    const int firstFailing = c.routesAfter == 1 ? 1 : 0;
    for (int put = 0; put < c.puts; ++put) {
      const auto result = Run({"-p", "COM200", "routes", "put", gpx.string()});
      if (put < firstFailing) {
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "Route \"Four\" with 4 waypoints written to the unit.\n");
      } else {
        EXPECT_EQ(result.status, 1) << c.scenario << " put " << put;
        EXPECT_EQ(result.err, c.error) << c.scenario << " put " << put;
      }
    }
    const auto list = RunOk({"-p", "COM200", "routes", "list"});
    EXPECT_EQ(LineCount(list.out), static_cast<int>(c.routesAfter) + 1) << list.out;
  }
}

// A unit that answers but cannot be used ends the command with the reason, waiting or not,
// and a signal still ends it at once.
TEST_F(CliProgramTest, AUnitThatCannotBeUsedEndsTheCommandWithTheReason) {
  const std::string unidentified =
      "trailmill-cli: a unit answers, but its serial number or model cannot be read: the search "
      "gave up after 10 attempts\n";
  const struct {
    std::vector<std::string> unit;
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {{"--answer", "no-model"}, {"info"}, unidentified},
      {{"--answer", "no-model"}, {"download", "--wait", "300"}, unidentified},
      {{"--fault", "corrupt:*:50"},
       {"download"},
       "trailmill-cli: the unit keeps failing (lost 3 times in a row with nothing stored in "
       "between): 0 logs stored; check the cable and the unit\n"},
  };
  for (const auto& c : cases) {
    auto sim = StartUnit(true, c.unit);
    const auto result = Run(c.arguments);
    EXPECT_EQ(result.status, 1) << c.error;
    EXPECT_EQ(result.err, c.error);
  }

  auto sim = StartUnit(true, {"--fault", "corrupt:*:50"});
  CliRun run(Home() / "trailmill-cli", {"download"}, Home());
  ASSERT_TRUE(run.WaitForOutput("Searching for device.", 60s));
  std::this_thread::sleep_for(3s);  // within the cycles of finding and losing the unit
  const auto interrupted = std::chrono::steady_clock::now();
  run.Signal(SIGTERM);
  const auto result = run.Finish(60s);
  EXPECT_EQ(result.status, 130) << result.err;
  // The library call under way ends first: one read with its retries and time-outs.
  EXPECT_LT(std::chrono::steady_clock::now() - interrupted, 20s);
}

// A settings file that cannot serve is named before any search (which could only fail), at
// once: nothing waits for a named pipe's writer or reads /dev/zero to its end.
TEST_F(CliProgramTest, ASettingsFileThatCannotServeIsNamedAtOnce) {
  const fs::path file = Home() / "trailmill.ini";
  const std::string named = "trailmill-cli: the settings file " + file.string() + " ";
  const struct {
    const char* what;
    std::function<void()> make;
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {"named pipe",
       [&] { ::mkfifo(file.c_str(), 0600); },
       {"info"},
       named + "is a named pipe, not a regular file\n"},
      {"named pipe",
       [&] { ::mkfifo(file.c_str(), 0600); },
       {"ports"},
       named + "is a named pipe, not a regular file\n"},
      {"folder",
       [&] { fs::create_directory(file); },
       {"download"},
       named + "is a folder, not a regular file\n"},
      {"link to /dev/zero",
       [&] { fs::create_symlink("/dev/zero", file); },
       {"routes", "list"},
       named + "is a character device, not a regular file\n"},
      {"link loop",
       [&] { fs::create_symlink("trailmill.ini", file); },
       {"info"},
       named + "cannot be read: Too many levels of symbolic links\n"},
      {"port 0 forced",
       [&] { Settings().WriteInteger("Port Settings", "ForcePortNr", 0); },
       {"info"},
       "trailmill-cli: ForcePortNr=0 in section [Port Settings] of " + file.string() +
           " names no port: give the COM number to search on, or -1 to search every port\n"},
      {"port -200 forced",
       [&] { Settings().WriteInteger("Port Settings", "ForcePortNr", -200); },
       {"download"},
       "trailmill-cli: ForcePortNr=-200 in section [Port Settings] of " + file.string() +
           " names no port: give the COM number to search on, or -1 to search every port\n"},
  };
  for (const auto& c : cases) {
    fs::remove_all(file);
    c.make();
    const auto result = Run(c.arguments);
    EXPECT_EQ(result.status, 1) << c.what;
    EXPECT_EQ(result.err, c.error) << c.what;
  }
  fs::remove_all(file);
}

// The search writes where it found the unit, and only that: the user's file keeps its notes,
// the lines no reader understands, its encoding and its place behind a link.
TEST_F(CliProgramTest, InfoLeavesTheUsersSettingsFileAsTheyKeepIt) {
  auto sim = StartUnit(false);
  const fs::path file = Home() / "trailmill.ini";
  const fs::path real = Home() / "kept" / "my-settings.ini";
  fs::create_directories(real.parent_path());
  const std::string mine = "; my notes\r\n[Port Names]\r\nCOM200=" + sim->DevicePath() +
                           "\r\nnot a setting\r\n[Port Settings]\r\nForcePortNr=200\r\n"
                           "OpenDelayMS=100\r\nReadDelayMS=100\r\nConnectTimeoutMS=500\r\n";
  std::string utf16 = "\xFF\xFE";
  for (const char c : mine) {
    utf16 += c;
    utf16 += '\0';
  }
  for (const std::string& text : {mine, utf16}) {
    fs::remove(file);
    std::ofstream(real, std::ios::binary | std::ios::trunc) << text;
    fs::create_symlink(real, file);
    RunOk({"info"});
    EXPECT_TRUE(fs::is_symlink(file));
    const std::string after = Contents(real);
    EXPECT_EQ(after.substr(0, text.size()), text) << "the user's lines changed";
    EXPECT_GT(after.size(), text.size()) << "LastGoodPort was not added";
    EXPECT_EQ(Settings().ReadInteger("Port Settings", "LastGoodPort", -1), kSimPort);
    RunOk({"info"});
    EXPECT_EQ(Contents(real), after) << "rewritten without a change";
  }
}

// Twenty thousand port names are read once per change of the file, not once per port: the
// list and the search end well within the run's time-out, and an interrupted search ends.
TEST_F(CliProgramTest, ThousandsOfPortNamesAreReadOnce) {
  auto sim = StartUnit(false);
  {
    std::ofstream file(Home() / "trailmill.ini", std::ios::app);
    for (int i = 1000; i < 21000; ++i) {
      file << "COM" << i << "=/dev/nonexistent-r7-" << i << "\n";
    }
  }
  RunOk({"ports"});
  RunOk({"info"});
  CliRun run(Home() / "trailmill-cli", {"info"}, Home());
  std::this_thread::sleep_for(300ms);
  const auto signalled = std::chrono::steady_clock::now();
  run.Signal(SIGTERM);
  run.Finish(60s);  // ended by its handler or by the signal itself, whichever came first
  EXPECT_LT(std::chrono::steady_clock::now() - signalled, 20s) << "SIGTERM was not heard";
}

// No log downloaded: said in a line of its own.
TEST_F(CliProgramTest, NothingToExportIsALineOfItsOwn) {
  const auto result = RunOk({"export", "--all"});
  EXPECT_EQ(result.out, "Nothing to export: no log is downloaded in " + Home().string() + "\n");
}

TEST_F(CliProgramTest, PortsListTheUnitsLineFreeAndThenHeld) {
  auto sim = StartUnit(false);
  const auto free = RunOk({"ports"});
  EXPECT_NE(free.out.find("COM200   free      serial     " + sim->DevicePath()), std::string::npos)
      << free.out;

  // Held as the library holds a port it has open.
  const int held = ::open(sim->DevicePath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  const auto busy = RunOk({"ports"});
  ::close(held);
  EXPECT_NE(busy.out.find("COM200   busy      serial     " + sim->DevicePath()), std::string::npos)
      << busy.out;
}

TEST_F(CliProgramTest, AUnitFolderThatCannotBeMadeIsAFailureNotAWait) {
  auto sim = StartUnit(true);
  std::ofstream(UnitFolder()) << "a file where the unit's folder belongs";
  const auto result = Run({"download"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "trailmill-cli: could not create the unit's folder " + UnitFolder().string() + "\n");
}

TEST_F(CliProgramTest, WithoutItsDeviceLibraryNothingStarts) {
  const fs::path bare = Home() / "bare";
  fs::create_directories(bare);
  fs::copy_file(Home() / "trailmill-cli", bare / "trailmill-cli");
  CliRun run(bare / "trailmill-cli", {"download"}, bare);
  const auto result = run.Finish(60s);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err.rfind("trailmill-cli: The device library could not be loaded: ", 0), 0u)
      << result.err;
  EXPECT_EQ(LineCount(result.err), 1);
}

TEST_F(CliProgramTest, InterruptedDownloadKeepsWhatWasStoredAndNoHalfLog) {
  // At 38400 baud a log takes seconds: time enough to interrupt one.
  auto sim = StartUnit(true, {"--baud", "38400"});
  CliRun run(Home() / "trailmill-cli", {"download"}, Home());
  ASSERT_TRUE(run.WaitForOutput("Stored 090516071204.dat", 120s));
  ASSERT_TRUE(run.WaitForOutput("Downloading: 19.05.09", 60s));
  run.Signal(SIGINT);
  const auto result = run.Finish(300s);
  EXPECT_EQ(result.status, 130);
  EXPECT_EQ(LineCount(result.err), 1);
  EXPECT_EQ(result.err.rfind("trailmill-cli: interrupted: ", 0), 0u) << result.err;
  // What was stored stays; the log cut short is not left half-made.
  for (const fs::path& container : WithExtension(UnitFolder(), ".dat")) {
    EXPECT_NE(OutdoorLog(container.string()).LogStatus().Get(), LogStatusValue::kHeaderOnly)
        << container;
  }
  EXPECT_TRUE(fs::exists(UnitFolder() / "090516071204.dat"));
}

// A full disk during a download: the user is told why with status 1, what was stored before
// stays as it was, no file holds less than a whole log, and once there is room again the
// next download fetches what is missing.
TEST_F(CliProgramTest, DownloadOntoAFullDiskFailsWithItsReasonAndFetchesTheRestLater) {
  auto sim = StartUnit(true);
  SmallDisk disk(UnitFolder(), "64k");
  SKIP_UNLESS_MOUNTED(disk);
  const auto full = Run({"download"});
  EXPECT_EQ(full.status, 1) << full.out;
  EXPECT_NE(full.err.find("the disk is full"), std::string::npos) << full.err;
  EXPECT_EQ(LineCount(full.err), 1) << full.err;
  EXPECT_EQ(full.out.find("Downloaded 6 logs"), std::string::npos) << full.out;

  std::map<std::string, std::string> stored;
  for (const fs::path& container : WithExtension(UnitFolder(), ".dat")) {
    OutdoorLog log(container.string());
    EXPECT_EQ(log.Damage(), "") << container;
    EXPECT_EQ(log.LogStatus().Get(), LogStatusValue::kDownloaded) << container;
    stored[container.filename().string()] = Contents(container);
  }
  EXPECT_LT(stored.size(), kSampleLogs);
  EXPECT_EQ(stored.count("090711053145.dat"), 0u) << "the 4000-point log cannot fit";

  ASSERT_TRUE(disk.Resize("8m")) << std::strerror(errno);
  const auto again = RunOk({"download"});
  EXPECT_NE(again.out.find("Downloaded " + std::to_string(kSampleLogs - stored.size()) + " log"),
            std::string::npos)
      << again.out;
  EXPECT_EQ(WithExtension(UnitFolder(), ".dat").size(), kSampleLogs);
  for (const auto& [name, bytes] : stored) {
    EXPECT_TRUE(Contents(UnitFolder() / name) == bytes) << name << " changed";
  }
}

// Exports go on past a log that cannot be exported, say which and why, and never leave a
// partial copy where the user asked for one.
TEST_F(CliProgramTest, ExportGoesOnPastALogThatCannotBeWrittenAndCopiesOnlyWholeFiles) {
  auto sim = DownloadedUnit();
  const fs::path blocked = UnitFolder() / "090516071204.dat";
  fs::create_directory(KmlPathFor(blocked));  // a folder holds the KML file's name
  const fs::path out = Home() / "tracks";
  SmallDisk disk(out, "64k");
  SKIP_UNLESS_MOUNTED(disk);
  const auto result = Run({"export", "--out", out.string()});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(LineCount(result.err), 1) << result.err;
  EXPECT_NE(result.err.find("090516071204.kml"), std::string::npos) << result.err;
  EXPECT_NE(result.out.find("090711053145.kml to " + out.string() + ": " + out.string() +
                            "/090711053145.kml: the disk is full"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(result.out.find("Input/output error"), std::string::npos);
  EXPECT_EQ(result.err.find("sent to Google Earth"), std::string::npos);
  for (const fs::path& container : WithExtension(UnitFolder(), ".dat")) {
    SCOPED_TRACE(container.string());
    const bool written = container != blocked;
    EXPECT_EQ(OutdoorLog(container.string()).LogStatus().Get(),
              written ? LogStatusValue::kExported : LogStatusValue::kDownloaded);
    EXPECT_EQ(fs::is_regular_file(KmlPathFor(container)), written);
  }
  // What reached the full disk is whole; the rest is not there at all.
  for (const auto& [name, contents] : FilesIn(out)) {
    EXPECT_TRUE(contents == Contents(UnitFolder() / name)) << name << " is not a whole copy";
  }
  EXPECT_EQ(FilesIn(out).count("090711053145.kml"), 0u);
}

// A stored log whose file is damaged is never exported as an empty track, is set aside by the
// next connection and downloaded again from the unit.
TEST_F(CliProgramTest, ADamagedLogFileIsNotExportedButSetAsideAndDownloadedAgain) {
  auto sim = DownloadedUnit();
  const fs::path damaged = UnitFolder() / "090606080510.dat";
  fs::resize_file(damaged, fs::file_size(damaged) - 1);
  const std::string bytes = Contents(damaged);
  for (const char* format : {"kml", "gpx"}) {
    SCOPED_TRACE(format);
    const auto result = Run({"export", "--all", "--format", format});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.rfind("trailmill-cli: not exported: the log file " + damaged.string() +
                                   " is damaged (the data of ",
                               0),
              0u)
        << result.err;
    EXPECT_EQ(LineCount(result.err), 1);
    EXPECT_FALSE(fs::exists(damaged.parent_path() / ("090606080510." + std::string(format))));
    EXPECT_EQ(WithExtension(UnitFolder(), "." + std::string(format)).size(), kSampleLogs - 1);
    EXPECT_TRUE(Contents(damaged) == bytes) << "left as it was";
  }
  const auto info = RunOk({"info"});
  EXPECT_TRUE(Contents(UnitFolder() / "090606080510.dat.damaged") == bytes);
  const auto again = RunOk({"download"});
  EXPECT_NE(again.out.find("Downloaded 1 log into"), std::string::npos) << again.out;
  EXPECT_EQ(OutdoorLog(damaged.string()).Damage(), "");
  EXPECT_TRUE(Contents(UnitFolder() / "090606080510.dat.damaged") == bytes);
}

// An export while a download runs: the download's own saves keep the export's marks.
TEST_F(CliProgramTest, AnExportDuringADownloadKeepsItsMarks) {
  DownloadedUnit();  // and unplugged again
  const fs::path longLog = UnitFolder() / "090711053145.dat";
  fs::remove(longLog);
  auto slow = StartUnit(true, {"--baud", "115200"});
  CliRun download(Home() / "trailmill-cli", {"download"}, Home());
  ASSERT_TRUE(download.WaitForOutput("Downloading: 11.07.09", 120s));
  RunOk({"export", "--all", "-q"});
  const auto result = download.Finish(300s);
  EXPECT_EQ(result.status, 0) << result.err;
  for (const fs::path& container : WithExtension(UnitFolder(), ".dat")) {
    EXPECT_EQ(OutdoorLog(container.string()).LogStatus().Get(),
              container == longLog ? LogStatusValue::kDownloaded : LogStatusValue::kExported)
        << container;
  }
}

// Two downloads into a library that has no folder for the unit yet: both make it, neither
// fails for finding it made.
TEST_F(CliProgramTest, TwoDownloadsIntoANewLibraryBothSucceed) {
  auto sim = StartUnit(false);
  auto other = std::make_unique<SimProcess>(BinFolder() / "r7sim", std::vector<std::string>{});
  Settings().WriteString("Port Names", "COM201", other->DevicePath());
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    fs::remove_all(UnitFolder());
    CliRun first(Home() / "trailmill-cli", {"--port", "COM200", "download", "-q"}, Home());
    CliRun second(Home() / "trailmill-cli", {"--port", "COM201", "download", "-q"}, Home());
    const auto one = first.Finish(300s);
    const auto two = second.Finish(300s);
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(two.status, 0) << two.err;
    for (const fs::path& container : WithExtension(UnitFolder(), ".dat")) {
      OutdoorLog log(container.string());
      EXPECT_EQ(log.Damage(), "") << container;
      EXPECT_EQ(log.LogStatus().Get(), LogStatusValue::kDownloaded) << container;
    }
  }
}

}  // namespace
