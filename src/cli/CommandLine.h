// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Halvo::Cli {

enum class Command {
  kHelp,
  kVersion,
  kPorts,
  kInfo,
  kDownload,
  kExport,
  kStats,
  kRoutesList,
  kRoutesShow,
  kRoutesPut,
  kRoutesDelete,
};

enum class ExportFormat {
  kKml,  // written beside the stored log and marking it exported, as the program does
  kGpx,  // a copy for other programs; the log stays as it is
  kCsv,  // one row per point for spreadsheets; the log stays as it is
};

// What the user asked for.
struct Invocation {
  Command command = Command::kHelp;
  std::string port;  // --port: "COMn" or a device path; empty for the usual search
  bool quiet = false;
  // download --wait [SECONDS]: wait for the unit, without limit when no SECONDS are given;
  // "--wait 0" does not wait (wait stays false)
  bool wait = false;
  int waitSeconds = 0;
  // export, stats
  std::vector<std::string> logs;
  bool all = false;
  std::filesystem::path outFolder;
  bool open = false;
  ExportFormat format = ExportFormat::kKml;
  bool json = false;  // stats --json
  // routes
  int route = 0;                    // show, delete: from 1
  std::filesystem::path routeFile;  // put
};

struct ParsedCommandLine {
  std::optional<Invocation> invocation;
  std::string error;  // why the command line is not understood, when there is no invocation
};

// Options may stand before or after the command; "--" ends them. Options that do not apply to
// the command are refused rather than ignored, so that a typing mistake does not pass silently.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

}  // namespace Halvo::Cli
