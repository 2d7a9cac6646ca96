// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/StatsCommand.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/LogChoice.h"
#include "cli/LogLibrary.h"
#include "core/track/TrackCsv.h"
#include "core/track/TrackStatistics.h"
#include "export/GpxWriter.h"
#include "export/KmlWriter.h"
#include "storage/OutdoorLog.h"
#include "storage/UtcTime.h"

namespace Halvo::Cli {
namespace {
namespace fs = std::filesystem;
using Outdoor::OutdoorLog;
using Outdoor::Track::FixedText;
using Outdoor::Track::TrackFigures;

// One result per chosen log, kept until every log has been checked so that nothing is printed if a
// later log fails.
struct LogFigures {
  std::string name;  // as "info" shows it: the file name without ".dat"
  // Empty when the log gives no start time; printed as "-" in the table and as null in the JSON.
  std::optional<std::int64_t> start;
  TrackFigures figures;
};

// Reads the container through a new OutdoorLog of its own. The times are held in a local declared
// before the statistics, so the address handed to TrackStatistics stays valid for as long as the
// statistics object exists.
LogFigures FiguresOf(const fs::path& container) {
  OutdoorLog log(container.string());
  const std::vector<Outdoor::SampleTime> times = log.SampleTimes().Get();
  const Outdoor::Track::TrackStatistics statistics(log.Samples().Get(), &times);
  return {container.stem().string(), Outdoor::LogStartUtc(log), statistics.Figures()};
}

std::string JsonText(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    // The unsigned value is used so that bytes of 0x80 and up, which are negative as a signed
    // char, are not taken for control bytes.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

// A figure the log cannot give is written as the JSON literal null, so a reader can tell "no point
// times" apart from a real zero.
std::string JsonNumber(const std::optional<double>& value, int decimals) {
  return value ? FixedText(*value, decimals) : "null";
}

// Writes each log as an object on its own line, with ",\n" before every object after the first.
// Two logs give "[\n  {...},\n  {...}\n]\n". The points and distance_m fields are always numbers;
// the other figures may be null.
std::string Json(const std::vector<LogFigures>& logs) {
  std::string text = "[";
  for (std::size_t i = 0; i < logs.size(); ++i) {
    const LogFigures& log = logs[i];
    const TrackFigures& f = log.figures;
    text += i == 0 ? "\n" : ",\n";
    text += "  {\"log\": " + JsonText(log.name) +
            ", \"start\": " + (log.start ? JsonText(Storage::IsoUtcText(*log.start)) : "null") +
            ", \"points\": " + std::to_string(f.points) +
            ", \"distance_m\": " + FixedText(f.distanceM, 1) +
            ", \"duration_s\": " + JsonNumber(f.durationS, 0) +
            ", \"moving_time_s\": " + JsonNumber(f.movingTimeS, 0) +
            ", \"avg_moving_speed_kmh\": " + JsonNumber(f.avgMovingSpeedKmh, 2) +
            ", \"max_speed_kmh\": " + JsonNumber(f.maxSpeedKmh, 2) +
            ", \"ascent_m\": " + JsonNumber(f.ascentM, 1) +
            ", \"descent_m\": " + JsonNumber(f.descentM, 1) +
            ", \"min_altitude_m\": " + JsonNumber(f.minAltitudeM, 1) +
            ", \"max_altitude_m\": " + JsonNumber(f.maxAltitudeM, 1) + "}";
  }
  // With no logs the output is "[]\n" rather than an opening and a closing bracket on separate
  // lines.
  return text + (logs.empty() ? "]\n" : "\n]\n");
}

// Formats seconds as hours:minutes:seconds with no limit on the hours. For example, 3725.6 rounds
// to 3726, which gives 3726/3600 = 1 hour, 3726/60 % 60 = 2 minutes and 3726 % 60 = 6 seconds:
// "1:02:06".
std::string Clock(const std::optional<double>& seconds) {
  if (!seconds) {
    return "-";
  }
  // Adding 0.5 before the cast rounds half up, because the seconds here are not negative.
  const long long s = static_cast<long long>(*seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  return text;
}

// The table's counterpart of JsonNumber: a missing figure shows as "-", as the footer line
// explains.
std::string Cell(const std::optional<double>& value, int decimals) {
  return value ? FixedText(*value, decimals) : "-";
}

// The header and every row use the same field widths, so each value lines up under its heading.
// Distance is turned from metres into kilometres with two decimals. Each line goes through a
// 512-byte buffer, so a longer line would be cut short.
std::string Table(const std::vector<LogFigures>& logs) {
  char line[512];
  std::snprintf(line, sizeof line, "%-16s %-20s %6s %9s %9s %9s %7s %7s %7s %7s %6s %6s\n", "Log",
                "Start (UTC)", "Points", "Dist km", "Duration", "Moving", "Avg", "Max", "Ascent",
                "Descent", "Low", "High");
  std::string text = line;
  for (const LogFigures& log : logs) {
    const TrackFigures& f = log.figures;
    std::snprintf(line, sizeof line, "%-16s %-20s %6zu %9s %9s %9s %7s %7s %7s %7s %6s %6s\n",
                  log.name.c_str(), log.start ? Storage::IsoUtcText(*log.start).c_str() : "-",
                  f.points, FixedText(f.distanceM / 1000, 2).c_str(), Clock(f.durationS).c_str(),
                  Clock(f.movingTimeS).c_str(), Cell(f.avgMovingSpeedKmh, 1).c_str(),
                  Cell(f.maxSpeedKmh, 1).c_str(), Cell(f.ascentM, 0).c_str(),
                  Cell(f.descentM, 0).c_str(), Cell(f.minAltitudeM, 0).c_str(),
                  Cell(f.maxAltitudeM, 0).c_str());
    text += line;
  }
  text += "Speeds in km/h, altitudes in metres; - : the log has no point times.\n";
  return text;
}

}  // namespace

// Every chosen log is checked and computed before anything is written. The output is therefore
// either the whole table or JSON, or only a failure.
Outcome ShowStatistics(const Invocation& invocation, const Installation& installation,
                       std::FILE* out) {
  const LogLibrary library(installation.logLibrary);
  std::vector<fs::path> chosen;
  // Without names every downloaded log counts: figures change nothing, so "new" means nothing.
  if (Outcome outcome = ChooseLogs(invocation.logs, library, true, chosen); !outcome.Succeeded()) {
    return outcome;
  }
  std::vector<LogFigures> logs;
  logs.reserve(chosen.size());
  for (const fs::path& container : chosen) {
    // Figures of a damaged file would be those of an empty or wrong track.
    Outdoor::OutdoorLog log(container.string());
    // The first log that cannot be exported ends the command with its reason. Figures already
    // computed for earlier logs are dropped unprinted.
    if (const std::string reason = Outdoor::UnexportableReason(log, container); !reason.empty()) {
      return Outcome::Fail(ExitStatus::kFailed, "no figures: " + reason);
    }
    logs.push_back(FiguresOf(container));
  }
  // The --json flag picks one of the two formats for the whole output.
  const std::string text = invocation.json ? Json(logs) : Table(logs);
  std::fputs(text.c_str(), out);
  return Outcome::Ok();
}

}  // namespace Halvo::Cli
