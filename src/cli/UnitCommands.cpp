// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/UnitCommands.h"

#include <filesystem>
#include <string>

#include "cli/CoreSession.h"
#include "cli/Interruption.h"
#include "cli/ProgressView.h"
#include "cli/UnitLink.h"
#include "cli/UnitWait.h"
#include "cli/UnitWatch.h"
#include "core/managers/DeviceManager.h"
#include "core/managers/LogManager.h"
#include "storage/DateTime.h"
#include "storage/OutdoorLog.h"

namespace Halvo::Cli {
using namespace Outdoor;

namespace {

// Puts the count before the noun and adds "s" unless the count is exactly one: Plural(0, "log")
// gives "0 logs" and Plural(1, "log") gives "1 log".
std::string Plural(std::size_t count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// How a run that did not reach its goal ended, for the user.
Outcome NotReached(const UnitWatch& watch, bool interrupted, const Installation& installation,
                   bool download) {
  // Only a download reports how many logs it stored; for "info" this suffix stays empty.
  const std::string stored =
      download ? ": " + Plural(static_cast<std::size_t>(watch.Stored()), "log") + " stored" : "";
  // The causes are tested in a fixed order. An interruption is reported even if the unit was also
  // lost, and a folder failure is reported before any search failure.
  if (interrupted) {
    return Outcome::Fail(
        ExitStatus::kInterrupted,
        "interrupted" + stored + (download ? "; the others are downloaded next time" : ""));
  }
  // The folder path is built from the log library and the serial the watch read, so the message
  // names the exact folder that could not be created.
  if (watch.Current() == UnitWatch::State::kNoFolder) {
    return Outcome::Fail(
        ExitStatus::kFailed,
        "could not create the unit's folder " +
            LogManager::UnitFolder(installation.logLibrary, watch.Serial()).string());
  }
  const std::string attempts =
      "the search gave up after " + std::to_string(DeviceManager::kMaximumAttempts) + " attempts";
  // An unidentified unit and a unit that keeps failing end with the failure status. Not found and
  // lost end with the no-unit status, so a script can tell a missing unit from a faulty one.
  if (watch.Failure() == SearchFailure::kUnidentified) {
    return Outcome::Fail(
        ExitStatus::kFailed,
        "a unit answers, but its serial number or model cannot be read: " + attempts);
  }
  if (watch.Failure() == SearchFailure::kKeepsFailing) {
    return Outcome::Fail(ExitStatus::kFailed,
                         "the unit keeps failing (lost " +
                             std::to_string(DeviceManager::kMaximumFailedConnections) +
                             " times in a row with nothing stored in between)" + stored +
                             "; check the cable and the unit");
  }
  // The unit was found and none of the causes above applies, so it was lost during the run.
  if (!watch.Found()) {
    return Outcome::Fail(ExitStatus::kNoUnit, "no unit found: " + attempts);
  }
  return Outcome::Fail(
      ExitStatus::kNoUnit,
      "the unit was lost" + stored + (download ? "; download again to fetch the rest" : ""));
}

// Runs the core until the watch has reached its goal or given up. The link keeps the library,
// and the port the user named, open meanwhile.
Outcome Reach(UnitWatch& watch, const Invocation& invocation, const Installation& installation) {
  // The start is taken before the named port is opened, so the wait deadline also counts the time
  // UnitWait::Open spends retrying.
  const UnitWait::Clock::time_point start = UnitWait::Clock::now();
  UnitLink link(installation);
  // The port is opened without searching all ports; when no port is named, the search is left to
  // the core session.
  if (Outcome outcome = UnitWait::Open(link, invocation, start); !outcome.Succeeded()) {
    return outcome;
  }
  Interruption interruption;
  CoreSession session(installation.logLibrary);
  UnitWait wait(invocation, watch, start);
  // The first callback reports when the goal is reached or has been given up. The second ends the
  // run early on an interruption or when the wait deadline passes.
  const bool finished = session.Run([&] { return wait.Done(); },
                                    [&] { return interruption.Raised() || wait.Expired(); });
  const UnitWatch::State state = watch.Current();
  // Only the listed or ready state counts as success. Finishing in any other state, such as
  // gave-up or no-folder, falls through to NotReached.
  if (finished && (state == UnitWatch::State::kListed || state == UnitWatch::State::kReady)) {
    return Outcome::Ok();
  }
  // A run stopped early without an interruption can only have been stopped by the expired
  // deadline.
  if (!finished && !interruption.Raised()) {
    return wait.TimedOut();
  }
  // At this point an unfinished run means an interruption, so !finished is passed as the
  // interrupted flag.
  return NotReached(watch, !finished, installation, invocation.command == Command::kDownload);
}

// STORED is "no" only for a header-only log, and EXPORTED is "yes" only for an exported one. The
// log column is the log's file name without its extension.
void PrintLogRow(std::FILE* out, OutdoorLog& log) {
  const int status = log.LogStatus().Get();
  const std::string name = std::filesystem::path(log.LogFileName().Text()).stem().string();
  std::fprintf(out, "%-14s %-22s %8s %10.2f km %7zu  %-6s %s\n", name.c_str(),
               log.LogName().Text().c_str(), Storage::DurationText(log.Duration().Get()).c_str(),
               log.Distance().Get() / 1000.0, log.Samples().Get().size(),
               status != LogStatusValue::kHeaderOnly ? "yes" : "no",
               status == LogStatusValue::kExported ? "yes" : "no");
}

// The logs on the unit in start order, and a word about the stored ones it no longer has.
void PrintLogs(std::FILE* out) {
  // Logs whose Ignore value is non-zero get no row. They are counted only in the closing line
  // about logs no longer on the unit.
  const LogMapType logs = LogManager::Instance().Logs();
  std::size_t onUnit = 0;
  std::fprintf(out, "%-14s %-22s %8s %13s %7s  %-6s %s\n", "LOG", "START", "DURATION", "DISTANCE",
               "POINTS", "STORED", "EXPORTED");
  for (const auto& [start, log] : logs) {
    if (log->Ignore().Get() == 0) {
      PrintLogRow(out, *log);
      ++onUnit;
    }
  }
  std::fprintf(out, "%s on the unit.\n", Plural(onUnit, "log").c_str());
  if (logs.size() > onUnit) {
    std::fprintf(out, "%s more in the log library no longer on the unit.\n",
                 Plural(logs.size() - onUnit, "log").c_str());
  }
}

}  // namespace

// A progress bar is kept when one is chosen, and any other style is silenced, so the listing
// written to out is not mixed with progress lines.
Outcome ShowUnitInfo(const Invocation& invocation, const Installation& installation,
                     std::FILE* out) {
  // The listing is for scripts as well: steps only on a terminal.
  const ProgressView::Style style = ProgressView::StyleFor(out, invocation.quiet);
  ProgressView view(out, style == ProgressView::Style::kBar ? style : ProgressView::Style::kQuiet);
  UnitWatch watch(UnitWatch::Goal::kList, view);
  Outcome outcome = Reach(watch, invocation, installation);
  // The progress display is finished before any result is returned or the listing is written,
  // whether the search succeeded or not.
  view.Finish();
  if (!outcome.Succeeded()) {
    return outcome;
  }
  std::fprintf(out, "Unit: serial %s, model %d\n", watch.Serial().c_str(), watch.Model());
  std::fprintf(out, "Log library: %s\n", LogManager::Instance().Folder().c_str());
  PrintLogs(out);
  return outcome;
}

Outcome DownloadLogs(const Invocation& invocation, const Installation& installation,
                     std::FILE* out) {
  ProgressView view(out, ProgressView::StyleFor(out, invocation.quiet));
  UnitWatch watch(UnitWatch::Goal::kDownload, view);
  Outcome outcome = Reach(watch, invocation, installation);
  if (!outcome.Succeeded()) {
    return outcome;
  }
  const LogManager& logs = LogManager::Instance();
  // When logs failed, the first failure becomes the message and the rest are counted: three
  // failures give "<first> (2 more logs not stored)". Logs stored in spite of the failures are
  // still announced first.
  if (const std::vector<std::string>& failures = watch.Failures(); !failures.empty()) {
    const std::size_t more = failures.size() - 1;
    if (watch.Stored() > 0) {
      view.Line("Downloaded " + Plural(static_cast<std::size_t>(watch.Stored()), "log") + " into " +
                logs.Folder());
    }
    return Outcome::Fail(
        ExitStatus::kFailed,
        failures.front() + (more > 0 ? " (" + Plural(more, "more log") + " not stored)" : ""));
  }
  // When nothing was stored, every log the unit has was already in the library; the message gives
  // the unit's log count for comparison.
  view.Line(watch.Stored() == 0
                ? "Nothing to download: every log of unit " + watch.Serial() + " (" +
                      Plural(static_cast<std::size_t>(logs.DeviceLogCount()), "log") +
                      ") is stored in " + logs.Folder()
                : "Downloaded " + Plural(static_cast<std::size_t>(watch.Stored()), "log") +
                      " into " + logs.Folder());
  return outcome;
}

}  // namespace Halvo::Cli
