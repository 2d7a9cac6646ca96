// SPDX-License-Identifier: GPL-3.0-or-later
// Faults on the line in every stage of a connection, against the whole program core: the
// managers, the real libr7.so and a simulated unit whose answers go wrong on purpose. For
// each stage and fault the unit must be reported lost and found again (or the retry must
// absorb the fault), within the time-outs, and afterwards every log of the unit must be
// stored whole, downloaded interrupted logs again included.
//
// Each stage is one test, run in a process of its own from a folder of its own (a hard link
// of this program, its own settings file, call trace and log folder), so that the stages,
// which mostly wait for time-outs, run side by side. The table of stage x fault x outcome is
// printed once all have ended.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/managers/LogManager.h"
#include "core/testing/FlowHarness.h"
#include "simulator/Scenario.h"
#include "storage/OutdoorLog.h"
#include "testing/ChildProcess.h"
#include "system/testing/LineFaults.h"
#include "system/testing/LineStages.h"
#include "system/testing/ServedUnit.h"
#include "testing/StampedWindow.h"

namespace {

using namespace Halvo::Testing;
using namespace std::chrono_literals;
using Halvo::Outdoor::AppManager;
using Halvo::Outdoor::LogManager;
using Halvo::Outdoor::LogStatusValue;
using Halvo::Outdoor::OutdoorLog;
using Halvo::Simulator::StoredLog;
namespace fs = std::filesystem;
namespace Flow = FlowHarness;
using Clock = std::chrono::steady_clock;

// The host's patience in the search (the default "ConnectTimeoutMS") and afterwards.
constexpr int kSearchTimeoutMs = 500;
constexpr int kAnswerTimeoutMs = 5000;
// The longest a case may take from "connect" to "every log stored", beyond the faults' own
// time-outs: a fault costs at most two time-outs and an answer that comes later still.
constexpr auto kCaseBudget = 40s;
// Six cases of a stage one after the other, on a machine that may be slow (sanitizers).
constexpr auto kStageBudget = 20min;

const char* const kStageNames[] = {"Search",  "Identification", "LogCount",  "Header1",
                                   "Header2", "Header3",        "ItemBatch", "SettingsRead"};

// True in a process started to run one stage.
bool StageProcess() {
  return std::string(GTEST_FLAG_GET(filter)).find("Stages/") != std::string::npos;
}

// Three logs; the first (the first download) has five batches of items.
std::string ScenarioText() {
  const auto points = [](int count) {
    std::ostringstream out;
    for (int i = 0; i < count; ++i) {
      out << (i ? "," : "") << "[" << 5 * i << "," << 47.0 + 0.0001 * i << "," << 8.0 + 0.0002 * i
          << "," << 400 + i << "," << i << "," << 100 + i << "]";
    }
    return out.str();
  };
  std::ostringstream json;
  json << R"({"serial": "05180099", "settings": {"utcOffsetQuarters": 4}, "logs": [)"
       << R"({"slot": 1, "id": 1, "start": "2010-06-01 08:00:00", "points": [)" << points(40)
       << "]},"
       << R"({"slot": 2, "id": 2, "start": "2010-06-02 09:00:00", "points": [)" << points(10)
       << "]},"
       << R"({"slot": 3, "id": 3, "start": "2010-06-03 10:00:00", "points": [)" << points(3)
       << "]}]}";
  return json.str();
}

const Halvo::Simulator::Scenario& TestScenario() {
  static const auto result = Halvo::Simulator::ParseScenario(ScenarioText());
  return *result.scenario;
}

struct Row {
  std::string stage;
  std::string fault;
  std::string outcome;
  double seconds;
};

void PrintRows(const std::vector<Row>& rows) {
  std::ostringstream out;
  for (const Row& row : rows) {
    out << "| " << std::left << std::setw(15) << row.stage << "| " << std::setw(19) << row.fault
        << "| " << std::setw(74) << row.outcome << "| " << std::right << std::fixed
        << std::setprecision(1) << std::setw(5) << row.seconds << " s |\n";
  }
  std::cout << out.str() << std::flush;
}

// What the journal of one case says happened, in a few words.
std::string Outcome(const Journal& journal, bool replugged, std::size_t logs) {
  if (journal.lost.empty()) {
    return journal.ready > 0 ? "no loss: answered within the one retry" : "never ready";
  }
  std::ostringstream out;
  const int failedSearches = journal.lost.back().first;
  if (journal.lost.front().first == 0) {
    out << "unit lost; ";
  }
  if (replugged) {
    out << "line dead, " << failedSearches << " searches failed; plugged in: found";
  } else if (failedSearches > 0) {
    out << "search failed " << failedSearches << "x; searched again: found";
  } else {
    out << "searched again: found";
  }
  if (journal.downloads > static_cast<int>(logs)) {
    out << "; interrupted download purged and fetched again";
  }
  return out.str();
}

class LineFaultTest : public ::testing::TestWithParam<std::size_t> {
 protected:
  static void SetUpTestSuite() {
    if (!StageProcess()) {
      return;
    }
    Flow::StartManagers(Window(), Root());
    std::string error;
    auto stages = CleanStages(error);
    ASSERT_TRUE(stages.has_value()) << error;
    Stages() = *stages;
  }

  static StampedWindow& Window() {
    static StampedWindow window([] { return Line(); });
    return window;
  }
  static fs::path Root() { return Flow::BinFolder() / "line-fault-logs"; }
  static fs::path Trace() { return Flow::BinFolder() / "r7debug.log"; }
  static std::vector<LineStage>& Stages() {
    static std::vector<LineStage> stages;
    return stages;
  }

  // The line of the unit being served now.
  static LineStamp Line() {
    std::lock_guard lock(ServerMutex());
    if (!Server()) {
      return {};
    }
    const auto stats = Server()->Server().Stats();
    return {stats.answers, stats.bytesSent};
  }
  static std::mutex& ServerMutex() {
    static std::mutex mutex;
    return mutex;
  }
  static std::unique_ptr<ServedUnit>& Server() {
    static std::unique_ptr<ServedUnit> server;
    return server;
  }

  static void Serve(std::vector<Halvo::Simulator::Fault> faults) {
    auto unit = std::make_unique<ServedUnit>(TestScenario(), std::move(faults),
                                             Flow::BinFolder() / "unit-links");
    ASSERT_EQ(unit->Error(), "");
    Flow::PointLibraryAt(unit->Link().string());
    std::lock_guard lock(ServerMutex());
    Server() = std::move(unit);
  }
  static void StopServing() {
    std::unique_ptr<ServedUnit> server;
    {
      std::lock_guard lock(ServerMutex());
      server = std::move(Server());
    }
  }

  // A fresh log folder and call trace; the unit's search starts from its forced port.
  static void StartCase(std::vector<Halvo::Simulator::Fault> faults) {
    std::error_code ec;
    fs::remove_all(Root(), ec);
    fs::create_directories(Root());
    std::ofstream(Trace(), std::ios::trunc).flush();
    Flow::Settings().WriteInteger("Port Settings", "ConnectTimeoutMS", kSearchTimeoutMs);
    Flow::Settings().DeleteKey("Port Settings", "LastGoodPort");
    Serve(std::move(faults));
  }

  static void EndCase() {
    Flow::Settle(Window());
    LogManager::Instance().clear();
    StopServing();
    Flow::Settle(Window());
  }

  // The stages as a run without faults shows them.
  static std::optional<std::vector<LineStage>> CleanStages(std::string& error) {
    StageJournal journal(Window());
    StartCase({});
    AppManager::Instance().Connect();
    Window().RunUntil([&] { return journal.ready > 0; }, 60s);
    EndCase();
    return FindStages(journal, error);
  }

  // Connects and waits until every log is stored; a unit whose line died is plugged in again
  // once the search has given up on it.
  static bool RunToReady(const Journal& journal, bool& replugged, Clock::duration& elapsed) {
    const auto start = Clock::now();
    AppManager::Instance().Connect();
    const auto deadline = [&] { return kCaseBudget - (Clock::now() - start); };
    const auto gaveUp = [&] { return !journal.lost.empty() && journal.lost.back().first == 10; };
    const bool settled =
        Window().RunUntil([&] { return journal.ready > 0 || gaveUp(); },
                          std::chrono::duration_cast<std::chrono::milliseconds>(deadline()));
    elapsed = Clock::now() - start;
    if (!settled || journal.ready > 0) {
      return settled;
    }
    replugged = true;
    StopServing();
    Serve({});
    const auto again = Clock::now();
    AppManager::Instance().Connect();
    const bool ready = Window().RunUntil([&] { return journal.ready > 0; }, kCaseBudget);
    elapsed += Clock::now() - again;
    return ready;
  }

  static std::string TraceText() {
    std::ifstream in(Trace());
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  static Row RunCase(const LineStage& stage, LineFault fault);
  static void ExpectEveryLogStoredWhole(const std::string& label);
};

// Every log of the unit is stored once, downloaded, and matches the unit's header and items.
void LineFaultTest::ExpectEveryLogStoredWhole(const std::string& label) {
  const std::vector<StoredLog> logs =
      Server()->Server().WithUnit([](auto& unit) { return unit.Logs(); });
  EXPECT_EQ(Flow::Files(Root(), ".dat").size(), logs.size()) << label;
  const std::string folder = LogManager::Instance().Folder();
  for (const StoredLog& unitLog : logs) {
    const auto& t = unitLog.start;
    const auto field = [](int value) { return static_cast<std::int16_t>(value); };
    const Halvo::SwToolkit::time_type start{field(t.year),
                                            field(t.month),
                                            field(t.day),
                                            field(t.hour),
                                            field(t.minute),
                                            field(t.second),
                                            0};
    const std::string path = folder + LogManager::FileStem(start) + ".dat";
    OutdoorLog log(path);
    EXPECT_EQ(log.LogStatus().Get(), LogStatusValue::kDownloaded) << label << ": " << path;
    EXPECT_EQ(log.Duration().Get(), unitLog.summary.duration) << label << ": " << path;
    EXPECT_EQ(log.Distance().Get(), unitLog.summary.distance) << label << ": " << path;
    EXPECT_EQ(log.MaxAltitude().Get(), unitLog.summary.maxAltitude) << label << ": " << path;
    const auto samples = log.Samples().Get();
    ASSERT_EQ(samples.size(), unitLog.items.size()) << label << ": " << path;
    for (std::size_t i = 0; i < samples.size(); ++i) {
      EXPECT_DOUBLE_EQ(samples[i].latitude, unitLog.items[i].latitude * 0.0000001)
          << label << ": " << path << " sample " << i;
      EXPECT_DOUBLE_EQ(samples[i].longitude, unitLog.items[i].longitude * 0.0000001)
          << label << ": " << path << " sample " << i;
    }
  }
}

Row LineFaultTest::RunCase(const LineStage& stage, LineFault fault) {
  const std::string label = stage.name + " x " + std::string(NameOf(fault));
  const int timeout = stage.firstAnswer == 1 ? kSearchTimeoutMs : kAnswerTimeoutMs;
  StartCase(FaultsFor(fault, stage, timeout));
  StageJournal journal(Window());
  bool replugged = false;
  Clock::duration elapsed{};
  const bool ready = RunToReady(journal, replugged, elapsed);
  EXPECT_TRUE(ready) << label << ": not every log stored within the time allowed";
  EXPECT_LT(elapsed, kCaseBudget) << label;
  Flow::Settle(Window());
  if (ready) {
    ExpectEveryLogStoredWhole(label);
  }
  if (!journal.lost.empty() && !stage.failureTrace.empty()) {
    EXPECT_NE(TraceText().find(stage.failureTrace), std::string::npos)
        << label << ": the call trace lacks \"" << stage.failureTrace << "\"";
  }
  const std::size_t logs = TestScenario().logs.size();
  if (!journal.lost.empty() && stage.inDownload) {
    EXPECT_GT(journal.downloads, static_cast<int>(logs)) << label << ": no log fetched again";
  }
  Row row{stage.name, std::string(NameOf(fault)), Outcome(journal, replugged, logs),
          std::chrono::duration<double>(elapsed).count()};
  EndCase();
  return row;
}

TEST_P(LineFaultTest, EveryFaultInTheStageEndsWithEveryLogStored) {
  if (!StageProcess()) {
    GTEST_SKIP() << "run in a process of its own by LineFaultTable";
  }
  ASSERT_LT(GetParam(), Stages().size());
  const LineStage& stage = Stages()[GetParam()];
  std::vector<Row> rows;
  for (LineFault fault : kLineFaults) {
    rows.push_back(RunCase(stage, fault));
  }
  PrintRows(rows);
}

// search, identification, log count, three headers, an item batch, the settings read
std::string StageName(const ::testing::TestParamInfo<std::size_t>& info) {
  return kStageNames[info.param];
}

INSTANTIATE_TEST_SUITE_P(Stages, LineFaultTest,
                         ::testing::Range<std::size_t>(0, std::size(kStageNames)), StageName);

// A folder of the stage with a hard link of this program and the library beside it.
fs::path StageProgram(const std::string& stage) {
  const fs::path self = Halvo::Platform::ProgramPaths::ForRunningProgram().Executable();
  const fs::path folder = Flow::BinFolder() / "line-faults" / stage;
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directories(folder);
  const fs::path program = folder / self.filename();
  fs::create_hard_link(self, program, ec);
  if (ec) {
    fs::copy_file(self, program);
  }
  fs::create_symlink(Flow::BinFolder() / "libr7.so.1", folder / "libr7.so.1");
  return program;
}

std::string TextOf(const fs::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string TableRows(const std::string& output) {
  std::istringstream lines(output);
  std::string rows;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("| ", 0) == 0) {
      rows += line + "\n";
    }
  }
  return rows;
}

TEST(LineFaultTable, EveryStageInAProcessOfItsOwn) {
  struct Stage {
    std::string name;
    fs::path output;
    std::unique_ptr<ChildProcess> process;
  };
  std::vector<Stage> stages;
  for (const char* name : kStageNames) {
    const fs::path program = StageProgram(name);
    const fs::path output = program.parent_path() / "output.txt";
    const std::string filter = std::string("--gtest_filter=Stages/LineFaultTest.*/") + name;
    stages.push_back({name, output,
                      std::make_unique<ChildProcess>(
                          program, std::vector<std::string>{filter, "--gtest_color=no"}, output)});
    ASSERT_TRUE(stages.back().process->Started()) << name;
  }
  const auto deadline = Clock::now() + kStageBudget;
  std::string table =
      "| stage          | fault              | outcome                                        "
      "                           | time    |\n";
  for (Stage& stage : stages) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    const std::optional<int> code = stage.process->Wait(std::max(left, 0ms));
    const std::string output = TextOf(stage.output);
    EXPECT_EQ(code, std::optional<int>(0)) << stage.name << " failed or did not end:\n" << output;
    table += TableRows(output);
  }
  std::cout << table << std::flush;
}

}  // namespace
