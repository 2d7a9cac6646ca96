// SPDX-License-Identifier: GPL-3.0-or-later
// Closing the program at every moment of its work, each way it can be closed: each case is the
// desktop program in a process and a folder of its own, against a simulated unit held at that
// moment by its pacing and faults. Whatever the moment, the program ends by itself within a
// few seconds with status 0, lets the port go (ClosePort is the last call in the library's
// trace), records no failed check, and leaves only whole logs. Each case is a test of its own,
// reported by its moment and way; CTest runs them side by side, as each mostly waits on its
// unit's line.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/SettingsFile.h"
#include "simulator/Scenario.h"
#include "storage/OutdoorLog.h"
#include "system/testing/TestUnits.h"
#include "testing/BinFolder.h"
#include "testing/ChildProcess.h"
#include "testing/SimProcess.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Halvo::Testing::BinFolder;
namespace Sim = Halvo::Simulator;
using Clock = std::chrono::steady_clock;

constexpr auto kExitBound = 5s;     // a few seconds: one unit time-out and the exit work
constexpr auto kMomentBound = 60s;  // time for the program to reach its moment

// How the unit and the program are set up to be held at one moment.
struct Moment {
  std::string name;
  int baud = 0;
  std::vector<std::string> faults{};
  bool withLibrary = true;
  int openDelayMs = 0;  // 0: the default pause after opening the port
  bool messageAfterExport = false;
  bool silentTileServer = false;  // the map's tiles asked of a server that never answers
};

const std::vector<Moment>& Moments() {
  static const std::vector<Moment> moments{
      // every answer kept back
      {.name = "search", .faults = {"silent:*"}},
      // in the pause after opening the port
      {.name = "open", .openDelayMs = 1500},
      // a slow line: the headers take a while
      {.name = "list", .baud = 9600},
      // a log of seconds at a real line's pace
      {.name = "download", .baud = 115200},
      // caught by the save's temporary file
      {.name = "save"},
      // the close arrives while the export runs
      {.name = "export"},
      // the export-done dialog is showing
      {.name = "dialog", .messageAfterExport = true},
      // the device library is missing
      {.name = "nolib", .withLibrary = false},
      // a track window open, its tile requests unanswered
      {.name = "trackview", .silentTileServer = true},
  };
  return moments;
}

// The unit's scenario as r7sim reads it, beside the case's folder: a file of each case's own,
// as the cases run side by side.
fs::path ScenarioFile(const fs::path& folder) {
  const fs::path file = folder.string() + ".json";
  std::ofstream(file) << Halvo::Testing::LongLogUnitText();
  return file;
}

// One moment closed one way.
struct Row {
  const Moment* moment;
  std::string way;
};

struct Case {
  explicit Case(const Row& row) : moment(row.moment), way(row.way) {}

  const Moment* moment;
  std::string way;
  // Results.
  std::optional<int> status;
  double seconds = -1;  // from the close to the end of the process
  std::string note;     // what the program printed with the moment
  bool closePortLast = false;
  bool verifyLine = false;
  std::vector<std::string> files;   // the .dat files left, with their status
  std::vector<std::string> faults;  // what is wrong with the case, in words
};

std::string Text(const fs::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void LinkOrCopy(const fs::path& from, const fs::path& to) {
  std::error_code error;
  fs::create_hard_link(from, to, error);
  if (error) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  }
}

// A tile server that takes connections and never answers: a listening socket that is never
// accepted from (the system completes the connections in its backlog), for the test's life.
int SilentServerPort() {
  static const int port = [] {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(fd, 64) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return 9;  // the discard port: refused, never answered either
    }
    return static_cast<int>(ntohs(address.sin_port));
  }();
  return port;
}

fs::path CaseFolder(const Case& c) {
  return fs::current_path() / "close-moments" / (c.moment->name + "-" + c.way);
}

// The program's folder as an installed copy has it, plus a stand-in Google Earth that only
// returns.
fs::path PrepareFolder(const Case& c, const std::string& devicePath) {
  const fs::path folder = CaseFolder(c);
  fs::remove_all(folder);
  fs::create_directories(folder / "home" / "runtime");
  fs::permissions(folder / "home" / "runtime", fs::perms::owner_all);
  LinkOrCopy(BinFolder() / "system_close_program", folder / "trailmill");
  if (c.moment->withLibrary) {
    LinkOrCopy(fs::canonical(BinFolder() / "libr7.so"), folder / "libr7.so.1");
  }
  std::ofstream(folder / "r7debug.log").flush();  // the user's switch for the call trace

  Halvo::Platform::SettingsFile settings(folder / "trailmill.ini");
  settings.WriteString("Port Names", "COM200", devicePath);
  settings.WriteInteger("Port Settings", "ForcePortNr", 200);
  if (c.moment->openDelayMs > 0) {
    settings.WriteInteger("Port Settings", "OpenDelayMS", c.moment->openDelayMs);
  }
  settings.WriteInteger("GUI Settings", "MessageAfterExport", c.moment->messageAfterExport);
  // No case reaches beyond this machine: the map asks the silent server or nobody.
  settings.WriteInteger("Map", "Enabled", c.moment->silentTileServer);
  settings.WriteString(
      "Map", "TileUrl",
      "http://127.0.0.1:" + std::to_string(SilentServerPort()) + "/{z}/{x}/{y}.png");

  const fs::path earth = folder / "home" / "earth" / "googleearth";
  fs::create_directories(earth.parent_path());
  std::ofstream(earth) << "#!/bin/sh\nexit 0\n";
  fs::permissions(earth, fs::perms::owner_all);
  fs::create_directories(folder / "home" / "config" / "Google");
  std::ofstream(folder / "home" / "config" / "Google" / "GoogleEarthPro.conf")
      << "[General]\nInstallDir=" << earth.parent_path().string() << "\ncurrentVersion=7.3.6\n";
  return folder;
}

// Empty when the log's samples are the points of one of the unit's logs.
std::string MatchesTheUnit(Halvo::Outdoor::OutdoorLog& log) {
  const auto& samples = log.Samples().Get();
  for (const Sim::StoredLog& stored : Halvo::Testing::LongLogUnit().logs) {
    if (stored.items.size() != samples.size()) {
      continue;
    }
    for (std::size_t i = 0; i < samples.size(); ++i) {
      if (std::abs(samples[i].latitude - stored.items[i].latitude * 1e-7) > 1e-9 ||
          std::abs(samples[i].longitude - stored.items[i].longitude * 1e-7) > 1e-9) {
        return "sample " + std::to_string(i) + " differs from the unit's point";
      }
    }
    return "";
  }
  return std::to_string(samples.size()) + " samples: no log of the unit has as many";
}

// What the program left in the unit's folder: whole logs only.
void CheckLogs(const fs::path& folder, Case& c) {
  for (const auto& device : fs::directory_iterator(folder)) {
    if (device.path().filename().string().rfind("DEVICE", 0) != 0) {
      continue;
    }
    for (const auto& file : fs::directory_iterator(device.path())) {
      const std::string name = file.path().filename().string();
      if (name.find(".tmp") != std::string::npos) {
        c.faults.push_back("temporary file left: " + name);
      }
      if (file.path().extension() != ".dat") {
        continue;
      }
      Halvo::Outdoor::OutdoorLog log(file.path().string());
      const int status = log.LogStatus().Get();
      c.files.push_back(std::to_string(status));
      if (status != 1 && status != 2) {
        c.faults.push_back(name + " has LOGSTATUS " + std::to_string(status));
        continue;
      }
      if (const std::string mismatch = MatchesTheUnit(log); !mismatch.empty()) {
        c.faults.push_back(name + ": " + mismatch);
      }
    }
  }
}

// The last line the library wrote to its trace.
std::string LastTraceLine(const fs::path& trace) {
  std::istringstream lines(Text(trace));
  std::string line;
  std::string last;
  while (std::getline(lines, line)) {
    if (!line.empty()) {
      last = line;
    }
  }
  return last;
}

void RunCase(Case& c) {
  fs::create_directories(CaseFolder(c).parent_path());
  const fs::path scenario = ScenarioFile(CaseFolder(c));
  ASSERT_TRUE(fs::exists(scenario));
  std::vector<std::string> arguments{"--scenario", scenario.string()};
  if (c.moment->baud > 0) {
    arguments.insert(arguments.end(), {"--baud", std::to_string(c.moment->baud)});
  }
  for (const std::string& spec : c.moment->faults) {
    arguments.insert(arguments.end(), {"--fault", spec});
  }
  Halvo::Testing::SimProcess unit(BinFolder() / "r7sim", arguments);
  if (unit.DevicePath().empty()) {
    c.faults.push_back("r7sim did not start");
    return;
  }
  const fs::path folder = PrepareFolder(c, unit.DevicePath());
  const fs::path output = folder / "output.txt";
  Halvo::Testing::ChildProcess program(
      folder / "trailmill",
      {"--moment", c.moment->name, "--way", c.way, "--home", (folder / "home").string()}, output);

  // The moment, as the program announces it.
  long long momentNs = 0;
  const auto announced = [&] {
    std::istringstream text(Text(output));
    std::string word;
    while (text >> word) {
      if (word == "moment" && text >> momentNs) {
        std::getline(text, c.note);
        c.note.erase(0, c.note.find_first_not_of(' '));
        return true;
      }
    }
    return false;
  };
  const auto deadline = Clock::now() + kMomentBound;
  while (!announced() && Clock::now() < deadline && !program.Wait(20ms)) {
  }
  if (momentNs == 0 && !announced()) {
    program.Kill();
    c.faults.push_back("the moment never came; output: " + Text(output));
    return;
  }
  const Clock::time_point closed{std::chrono::nanoseconds(momentNs)};
  c.status = program.Wait(kExitBound + 10s);
  c.seconds = std::chrono::duration<double>(Clock::now() - closed).count();
  if (!c.status) {
    program.Kill();
    c.faults.push_back("still running 15 s after the close");
  } else if (*c.status != 0) {
    c.faults.push_back("exit status " + std::to_string(*c.status) + "; output: " + Text(output));
  }
  if (c.seconds > std::chrono::duration<double>(kExitBound).count()) {
    c.faults.push_back("ended only after the bound");
  }
  c.closePortLast = LastTraceLine(folder / "r7debug.log").rfind("ClosePort Call OK", 0) == 0;
  if (c.moment->withLibrary && !c.closePortLast) {
    c.faults.push_back("ClosePort is not the library's last call: " +
                       LastTraceLine(folder / "r7debug.log"));
  }
  c.verifyLine = Text(folder / "ErrorLog.txt").find("VERIFY") != std::string::npos;
  if (c.verifyLine) {
    c.faults.push_back("failed check recorded: " + Text(folder / "ErrorLog.txt"));
  }
  CheckLogs(folder, c);
}

void PrintTable(const std::vector<Case>& cases) {
  std::ostringstream out;
  out << "| moment   | way    | status | seconds | ClosePort last   | VERIFY | .dat left "
         "(LOGSTATUS) "
         "|\n";
  for (const Case& c : cases) {
    std::string files;
    for (const std::string& f : c.files) {
      files += (files.empty() ? "" : ",") + f;
    }
    out << "| " << std::left << std::setw(9) << c.moment->name << "| " << std::setw(7) << c.way
        << "| " << std::setw(7) << (c.status ? std::to_string(*c.status) : "-") << "| "
        << std::right << std::fixed << std::setprecision(2) << std::setw(7) << c.seconds << " | "
        << std::left << std::setw(17)
        << (c.moment->withLibrary ? (c.closePortLast ? "yes" : "NO") : "n/a (no library)") << "| "
        << std::setw(7) << (c.verifyLine ? "YES" : "no") << "| " << (files.empty() ? "none" : files)
        << (c.note.empty() ? "" : "  (" + c.note + ")") << " |\n";
  }
  std::cout << out.str() << std::flush;
}

// Every moment closed through the window, by SIGTERM and by SIGINT; the search and the download
// also by SIGHUP, and the pause after opening by a second SIGTERM during the exit work.
std::vector<Row> Rows() {
  std::vector<Row> rows;
  for (const Moment& moment : Moments()) {
    for (const char* way : {"window", "term", "int"}) {
      rows.push_back({&moment, way});
    }
    if (moment.name == "search" || moment.name == "download") {
      rows.push_back({&moment, "hup"});
    }
    if (moment.name == "open") {
      rows.push_back({&moment, "term2"});  // the second arrives during the exit work
    }
  }
  return rows;
}

class CloseMomentTest : public ::testing::TestWithParam<Row> {};

TEST_P(CloseMomentTest, EndsCleanly) {
  ASSERT_EQ(Halvo::Testing::LongLogUnit().logs.size(), 3u);
  Case c(GetParam());
  RunCase(c);
  PrintTable({c});
  for (const std::string& fault : c.faults) {
    ADD_FAILURE() << c.moment->name << " / " << c.way << ": " << fault;
  }
}

INSTANTIATE_TEST_SUITE_P(Moments, CloseMomentTest, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           return info.param.moment->name + "_" + info.param.way;
                         });

}  // namespace
