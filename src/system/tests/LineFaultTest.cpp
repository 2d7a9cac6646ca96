// SPDX-License-Identifier: GPL-3.0-or-later
// Faults on the line in every stage of a connection, against the whole program core: the
// managers, the real libr7.so and a simulated unit whose answers go wrong on purpose. For
// each stage and fault the unit must be reported lost and found again (or the retry must
// absorb the fault), within the time-outs, and afterwards every log of the unit must be
// stored whole, downloaded interrupted logs again included.
//
// Each stage and fault is one test, which runs this program again from a folder of its own (a
// hard link of it, with its own settings file, call trace and log folder): the managers are
// one per process, so CTest can run the cases, which mostly wait for time-outs, side by side.
// Each prints its row of the table of stage x fault x outcome.
#include <gtest/gtest.h>

#include <cctype>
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
#include "system/testing/LineFaults.h"
#include "system/testing/LineStages.h"
#include "system/testing/ServedUnit.h"
#include "system/testing/TestUnits.h"
#include "testing/ChildProcess.h"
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
// A clean run to find the stages and one case, on a machine that may be slow (sanitizers).
constexpr auto kRowBudget = 5min;

const char* const kStageNames[] = {"Search",  "Identification", "LogCount",  "Header1",
                                   "Header2", "Header3",        "ItemBatch", "SettingsRead"};

constexpr const char* kRowFolders = "line-faults";

// True in the copy of this program that runs one case from a folder of its own.
bool RowProcess() {
  return BinFolder().parent_path().filename() == kRowFolders;
}

// One case: a fault in a stage.
struct Row {
  std::size_t stage;
  LineFault fault;
};

std::vector<Row> Rows() {
  std::vector<Row> rows;
  for (std::size_t stage = 0; stage < std::size(kStageNames); ++stage) {
    for (LineFault fault : kLineFaults) {
      rows.push_back({stage, fault});
    }
  }
  return rows;
}

// "Header1_AnswerTooLate": the stage, and the fault's name in words run together.
std::string RowName(const ::testing::TestParamInfo<Row>& info) {
  std::string name = std::string(kStageNames[info.param.stage]) + "_";
  bool wordStart = true;
  for (char c : NameOf(info.param.fault)) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
      wordStart = true;
      continue;
    }
    name += wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    wordStart = false;
  }
  return name;
}

// What one case came to, as the table shows it.
struct Result {
  std::string stage;
  std::string fault;
  std::string outcome;
  double seconds;
};

void PrintResult(const Result& result) {
  std::ostringstream out;
  out << "| " << std::left << std::setw(15) << result.stage << "| " << std::setw(19) << result.fault
      << "| " << std::setw(74) << result.outcome << "| " << std::right << std::fixed
      << std::setprecision(1) << std::setw(5) << result.seconds << " s |\n";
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

class LineFaultTest : public ::testing::TestWithParam<Row> {
 protected:
  static void SetUpTestSuite() {
    if (!RowProcess()) {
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
  static fs::path Root() { return BinFolder() / "line-fault-logs"; }
  static fs::path Trace() { return BinFolder() / "r7debug.log"; }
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
    auto unit = std::make_unique<ServedUnit>(FiveBatchUnit(), std::move(faults),
                                             BinFolder() / "unit-links");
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

  static Result RunCase(const LineStage& stage, LineFault fault);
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

Result LineFaultTest::RunCase(const LineStage& stage, LineFault fault) {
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
  const std::size_t logs = FiveBatchUnit().logs.size();
  if (!journal.lost.empty() && stage.inDownload) {
    EXPECT_GT(journal.downloads, static_cast<int>(logs)) << label << ": no log fetched again";
  }
  Result result{stage.name, std::string(NameOf(fault)), Outcome(journal, replugged, logs),
                std::chrono::duration<double>(elapsed).count()};
  EndCase();
  return result;
}

// A folder of the case with a hard link of this program and the library beside it.
fs::path RowProgram(const std::string& row) {
  const fs::path self = Halvo::Platform::ProgramPaths::ForRunningProgram().Executable();
  const fs::path folder = BinFolder() / kRowFolders / row;
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directories(folder);
  const fs::path program = folder / self.filename();
  fs::create_hard_link(self, program, ec);
  if (ec) {
    fs::copy_file(self, program);
  }
  fs::create_symlink(BinFolder() / "libr7.so.1", folder / "libr7.so.1");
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

// Runs this very test in the case's own copy of the program and shows its row of the table.
void RunInACopy(const std::string& row) {
  const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter =
      std::string("--gtest_filter=") + test.test_suite_name() + "." + test.name();
  const fs::path program = RowProgram(row);
  const fs::path output = program.parent_path() / "output.txt";
  ChildProcess process(program, {filter, "--gtest_color=no"}, output);
  ASSERT_TRUE(process.Started()) << row;
  const std::optional<int> code = process.Wait(kRowBudget);
  const std::string text = TextOf(output);
  EXPECT_EQ(code, std::optional<int>(0)) << row << " failed or did not end:\n" << text;
  std::cout << "| stage          | fault              | outcome                                 "
               "                                  | time    |\n"
            << TableRows(text) << std::flush;
}

TEST_P(LineFaultTest, EndsWithEveryLogStored) {
  if (!RowProcess()) {
    RunInACopy(RowName({GetParam(), 0}));
    return;
  }
  ASSERT_LT(GetParam().stage, Stages().size());
  PrintResult(RunCase(Stages()[GetParam().stage], GetParam().fault));
}

// search, identification, log count, three headers, an item batch, the settings read, each
// with every fault
INSTANTIATE_TEST_SUITE_P(Rows, LineFaultTest, ::testing::ValuesIn(Rows()), RowName);

}  // namespace
