// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/managers/GoogleManager.h"

#include <utility>

#include "platform/SettingsFile.h"
#include "platform/earth/Launch.h"
#include "platform/earth/LinuxEarthHost.h"
#include "storage/OutdoorLog.h"
#include "toolkit/Diagnostics.h"

namespace Halvo::Outdoor {

namespace {

GoogleManager::Setup ThisComputer() {
  GoogleManager::Setup setup;
  setup.host = std::make_unique<Platform::LinuxEarthHost>();
  setup.defaultHandler = std::make_unique<Platform::XdgOpenHandler>();
  setup.settingsFile = Platform::SettingsFile::ForRunningProgram().Path();
  setup.dateTime = RegionalDateTime::CurrentLocale();
  return setup;
}

// Where the log's container file is: LOGFILENAME, or the file the log was opened on when
// that field was never set.
std::filesystem::path ContainerFile(OutdoorLog& log) {
  const std::string stored = log.LogFileName().Text();
  return stored.empty() ? std::filesystem::path(log.FilePath()) : std::filesystem::path(stored);
}

void TellUser(const std::string& text) {
  DebugTrace() << text << "\n";
  Raise<ev_UserAlert>(text);
}

}  // namespace

GoogleManager::GoogleManager() : GoogleManager(ThisComputer()) {}

GoogleManager::GoogleManager(Setup setup)
    : setup_(std::move(setup)), sendObserver_(this, &GoogleManager::OnSendToGoogle) {}

GoogleManager::~GoogleManager() = default;

GEStatus GoogleManager::Status() const {
  return ComputeGEStatus(*setup_.host);
}

void GoogleManager::OpenDownloadPage() {
  setup_.defaultHandler->Open(setup_.downloadPage);
}

void GoogleManager::SetDefaultHandler(std::unique_ptr<Platform::IDefaultHandler> handler) {
  if (handler) {
    setup_.defaultHandler = std::move(handler);
  }
}

void GoogleManager::OnSendToGoogle(const ev_SendToGoogle::EventType& event) {
  Export(event->log);
}

bool GoogleManager::Export(OutdoorLog* log) {
  if (log == nullptr) {
    return false;
  }
  const std::filesystem::path container = ContainerFile(*log);
  if (container.empty()) {
    TellUser("Export stopped: the log has no file.");
    return false;
  }
  // A damaged file would give an empty track, marked exported.
  if (const std::string reason = UnexportableReason(*log, container); !reason.empty()) {
    TellUser("Export stopped: " + reason + ".");
    return false;
  }
  const std::filesystem::path kml = KmlPathFor(container);
  if (!WriteKml(*log, kml)) {
    return false;
  }
  Launch(kml.string());
  if (!MarkExported(*log, kml)) {
    return false;
  }
  if (dialog_ != nullptr && MessageAfterExport()) {
    dialog_->ShowModal();
  }
  return true;
}

bool GoogleManager::WriteKml(OutdoorLog& log, const std::filesystem::path& kml) {
  const std::string name = TrackName(log.StartTime().Get(), setup_.dateTime);
  std::string error;
  if (WriteFileReplacing(kml, KmlDocument(name, log.Samples().Get()), &error)) {
    return true;
  }
  TellUser("Export stopped: the KML file could not be written (" + error + ").");
  return false;
}

// A launch that fails is not reported: the file is written and the log counts as exported.
// When the chosen program cannot be started, the desktop's handler still gets the file.
void GoogleManager::Launch(const std::string& kml) {
  const GEStatus status = Status();
  const GEVersion* program = ChooseProgram(status);
  if (program == nullptr || !setup_.host->RunProgram(program->path, kml)) {
    setup_.defaultHandler->Open(kml);
  }
}

// A mark that cannot be stored is taken back: the log shows what its file says, and the
// user learns why it is still listed as not exported.
// The text does not say where the track went: whether a program took it up is not known.
bool GoogleManager::MarkExported(OutdoorLog& log, const std::filesystem::path& kml) {
  const int before = log.LogStatus().Get();
  log.LogStatus().Set(LogStatusValue::kExported);
  if (log.Save()) {
    return true;
  }
  log.LogStatus().Set(before);
  TellUser("The KML file " + kml.string() +
           " was written, but the log could not be saved as exported (" + log.FilePath() + ": " +
           log.SaveError() + ").");
  return false;
}

bool GoogleManager::MessageAfterExport() const {
  return Platform::SettingsFile(setup_.settingsFile)
      .ReadBool("GUI Settings", "MessageAfterExport", true);
}

}  // namespace Halvo::Outdoor
