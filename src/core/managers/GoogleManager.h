// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "core/events/Events.h"
#include "core/managers/GEStatus.h"
#include "export/KmlWriter.h"
#include "platform/earth/EarthHost.h"
#include "toolkit/Events.h"
#include "toolkit/Singleton.h"

namespace Halvo::Outdoor {

class OutdoorLog;

// The dialog shown after an export, unless the user turned it off ("MessageAfterExport").
// The user interface implements it; its check box writes that setting.
class IExportDoneDialog {
 public:
  virtual ~IExportDoneDialog() = default;
  virtual void ShowModal() = 0;
};

// Sends logs to Google Earth. On ev_SendToGoogle it writes the log's track as a KML file
// beside its container file, opens that file in the Google Earth edition that suits (or with
// the desktop's default handler when none is found), marks the log exported, saves it and
// shows the export-done dialog. Everything runs on the window thread.
class GoogleManager : public SwToolkit::TSingleton<GoogleManager> {
 public:
  static constexpr const char* kDownloadPage = "https://www.google.com/earth/about/versions/";

  // What the manager works with; the program's instance uses this computer's Google Earth,
  // xdg-open, the program's settings file and the current C locale.
  struct Setup {
    std::unique_ptr<Platform::IEarthHost> host;
    std::unique_ptr<Platform::IDefaultHandler> defaultHandler;
    std::filesystem::path settingsFile;
    RegionalDateTime dateTime;
    std::string downloadPage = kDownloadPage;
  };
  explicit GoogleManager(Setup setup);
  ~GoogleManager();

  // A fresh Google Earth status.
  GEStatus Status() const;
  // Opens the Google Earth download page with the default handler.
  void OpenDownloadPage();
  // Exports one log; false (and ev_UserAlert with the reason) when the KML file could not be
  // written or the log not be saved as exported, in which case the log is left as it was and
  // no export-done dialog is shown. A null log is ignored.
  bool Export(OutdoorLog* log);

  // Set by the user interface once its windows exist; null shows no dialog.
  void SetExportDoneDialog(IExportDoneDialog* dialog) { dialog_ = dialog; }
  void SetDefaultHandler(std::unique_ptr<Platform::IDefaultHandler> handler);
  void SetDateTimeFormat(RegionalDateTime format) { setup_.dateTime = std::move(format); }

 private:
  friend class SwToolkit::TSingleton<GoogleManager>;
  GoogleManager();

  void OnSendToGoogle(const ev_SendToGoogle::EventType& event);
  bool WriteKml(OutdoorLog& log, const std::filesystem::path& kml);
  void Launch(const std::string& kml);
  bool MarkExported(OutdoorLog& log, const std::filesystem::path& kml);
  bool MessageAfterExport() const;

  Setup setup_;
  IExportDoneDialog* dialog_ = nullptr;
  SwToolkit::TValueEventObserverProxy<GoogleManager, ev_SendToGoogle> sendObserver_;
};

}  // namespace Halvo::Outdoor
