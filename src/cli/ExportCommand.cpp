// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ExportCommand.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "cli/ExportDesktop.h"
#include "cli/LogChoice.h"
#include "cli/LogLibrary.h"
#include "cli/ProgressView.h"
#include "core/events/Events.h"
#include "core/managers/GoogleManager.h"
#include "core/track/TrackCsv.h"
#include "export/GpxWriter.h"
#include "export/SystemDateTime.h"
#include "platform/ReplacingFile.h"
#include "storage/OutdoorLog.h"
#include "toolkit/Events.h"

namespace Halvo::Cli {
using namespace Outdoor;
namespace fs = std::filesystem;

namespace {

// The export tells the user of a failure through an alert; here it becomes the command's
// error line.
class LastMessage {
 public:
  LastMessage() : observer_(this, &LastMessage::OnAlert) {}
  const std::string& Text() const { return text_; }
  void Clear() { text_.clear(); }

 private:
  void OnAlert(const ev_UserAlertEvent& event) { text_ = event->text; }

  std::string text_;
  SwToolkit::TValueEventObserverProxy<LastMessage, ev_UserAlertEvent> observer_;
};

// A damaged file, or one whose track can no longer be read, is not exported: its file would
// be an empty track.
Outcome Unexportable(OutdoorLog& log, const fs::path& container) {
  const std::string reason = UnexportableReason(log, container);
  return reason.empty() ? Outcome::Ok()
                        : Outcome::Fail(ExitStatus::kFailed, "not exported: " + reason);
}

// A copy of the written file in the folder the user gave; "" when done, else why not. The
// copy replaces an earlier one only when whole, as the file itself was written.
std::string CopyTo(const fs::path& file, const fs::path& folder) {
  std::error_code ec;
  if (folder.empty() || fs::equivalent(file.parent_path(), folder, ec)) {
    return "";
  }
  std::string error;
  if (!Platform::CopyFileReplacing(file, folder / file.filename(), &error)) {
    return "could not copy " + file.string() + " to " + folder.string() + ": " + error;
  }
  return "";
}

std::string Written(const fs::path& file, const fs::path& folder) {
  return "Exported " + file.string() + (folder.empty() ? "" : ", copied to " + folder.string());
}

// GPX or CSV for other programs, beside the stored log; the log's exported state is the KML
// export's alone.
class CopyExporter {
 public:
  CopyExporter(const Invocation& invocation, ProgressView& view)
      : format_(invocation.format),
        outFolder_(invocation.outFolder),
        dateTime_(Outdoor::SystemDateTimeFormat()),
        view_(view) {}

  Outcome Export(const fs::path& container) {
    OutdoorLog log(container.string());
    if (Outcome outcome = Unexportable(log, container); !outcome.Succeeded()) {
      return outcome;
    }
    const bool csv = format_ == ExportFormat::kCsv;
    const fs::path file = csv ? Track::CsvPathFor(container) : GpxPathFor(container);
    std::string error;
    if (!(csv ? Track::WriteCsvFile(log, file, &error)
              : WriteGpxFile(log, file, dateTime_, &error))) {
      return Outcome::Fail(ExitStatus::kFailed, "could not write " + error);
    }
    if (error = CopyTo(file, outFolder_); !error.empty()) {
      return Outcome::Fail(ExitStatus::kFailed, error);
    }
    view_.Line(Written(file, outFolder_));
    return Outcome::Ok();
  }

 private:
  ExportFormat format_;
  fs::path outFolder_;
  RegionalDateTime dateTime_;
  ProgressView& view_;
};

class Exporter {
 public:
  Exporter(const Invocation& invocation, const Installation& installation, ProgressView& view)
      : google_(ExportSetup(invocation.open, installation.settingsFile)),
        outFolder_(invocation.outFolder),
        view_(view) {}

  Outcome Export(const fs::path& container) {
    OutdoorLog log(container.string());
    if (Outcome outcome = Unexportable(log, container); !outcome.Succeeded()) {
      return outcome;
    }
    // As when the program loads its library: the log is where its file is now.
    if (log.LogFileName().Text() != container.string()) {
      log.LogFileName().Set(container.string().c_str());
    }
    failure_.Clear();
    if (!google_.Export(&log) || !failure_.Text().empty()) {
      return Outcome::Fail(ExitStatus::kFailed, !failure_.Text().empty()
                                                    ? failure_.Text()
                                                    : "could not export " + container.string());
    }
    const fs::path kml = KmlPathFor(container);
    if (const std::string error = CopyTo(kml, outFolder_); !error.empty()) {
      return Outcome::Fail(ExitStatus::kFailed, error);
    }
    view_.Line(Written(kml, outFolder_));
    return Outcome::Ok();
  }

 private:
  LastMessage failure_;
  GoogleManager google_;
  fs::path outFolder_;
  ProgressView& view_;
};

// One log that cannot be exported does not hold up the others: each failure is a line of
// its own, and the command fails with the first.
template <typename AnyExporter>
Outcome ExportEach(const std::vector<fs::path>& chosen, AnyExporter& exporter, ProgressView& view) {
  std::vector<Outcome> failures;
  for (const fs::path& container : chosen) {
    if (Outcome outcome = exporter.Export(container); !outcome.Succeeded()) {
      failures.push_back(std::move(outcome));
    }
  }
  if (failures.empty()) {
    return Outcome::Ok();
  }
  for (std::size_t i = 1; i < failures.size(); ++i) {
    view.Line("Not exported: " + failures[i].error);
  }
  Outcome first = std::move(failures.front());
  if (failures.size() > 1) {
    first.error += " (" + std::to_string(failures.size() - 1) + " more not exported)";
  }
  return first;
}

}  // namespace

Outcome ExportLogs(const Invocation& invocation, const Installation& installation, std::FILE* out) {
  const LogLibrary library(installation.logLibrary);
  std::vector<fs::path> chosen;
  if (Outcome outcome = ChooseLogs(invocation.logs, library, invocation.all, chosen);
      !outcome.Succeeded()) {
    return outcome;
  }
  ProgressView view(out,
                    invocation.quiet ? ProgressView::Style::kQuiet : ProgressView::Style::kLines);
  if (chosen.empty()) {
    view.Line(invocation.all
                  ? "Nothing to export: no log is downloaded in " + library.Root().string()
                  : "Nothing to export: every downloaded log is exported (--all "
                    "exports them again)");
    return Outcome::Ok();
  }
  std::error_code ec;
  if (!invocation.outFolder.empty() && !fs::is_directory(invocation.outFolder, ec) &&
      !fs::create_directories(invocation.outFolder, ec)) {
    return Outcome::Fail(ExitStatus::kFailed,
                         "could not create " + invocation.outFolder.string() + ": " + ec.message());
  }
  // Copies that a killed export left half-made there.
  for (const char* extension : {".kml", ".gpx", ".csv"}) {
    if (!invocation.outFolder.empty()) {
      Platform::ReplacingFile::RemoveLeftovers(invocation.outFolder, extension);
    }
  }
  if (invocation.format != ExportFormat::kKml) {
    CopyExporter exporter(invocation, view);
    return ExportEach(chosen, exporter, view);
  }
  Exporter exporter(invocation, installation, view);
  return ExportEach(chosen, exporter, view);
}

}  // namespace Halvo::Cli
