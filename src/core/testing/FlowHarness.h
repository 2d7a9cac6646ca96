// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's core without a window, for tests of the whole flow: the managers in the
// order the program creates them, the real libr7.so beside the test program, a receiver
// queue as the window thread, a journal of what the managers announce, and r7sim plugged in.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/events/Events.h"
#include "core/managers/AppManager.h"
#include "core/managers/CoreStart.h"
#include "core/managers/DeviceManager.h"
#include "core/managers/LogManager.h"
#include "core/testing/UnitLink.h"
#include "platform/ProgramPaths.h"
#include "platform/SettingsFile.h"
#include "testing/BinFolder.h"
#include "testing/SimProcess.h"
#include "toolkit/FunctorMgr.h"
#include "toolkit/ReceiverQueue.h"

namespace Halvo::Testing {

// Everything the managers announce, in order.
class Journal {
 public:
  enum class Kind { Progress, Lost, Ready, Header, Content, Download, Found, Message, Finished };

  Journal()
      : progress_(this, &Journal::OnProgress),
        lost_(this, &Journal::OnLost),
        ready_(this, &Journal::OnReady),
        header_(this, &Journal::OnHeader),
        content_(this, &Journal::OnContent),
        download_(this, &Journal::OnDownload),
        found_(this, &Journal::OnFound),
        message_(this, &Journal::OnMessage),
        finished_(this, &Journal::OnFinished) {}
  virtual ~Journal() = default;
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  std::vector<int> progress;
  std::vector<std::pair<int, int>> lost;         // attempts, maximum
  std::vector<Outdoor::SearchFailure> failures;  // of each loss
  std::vector<int> headers;
  std::vector<std::string> messages;
  std::vector<Outdoor::OutdoorLog*> downloadLogs;  // in the order the downloads were asked
  int ready = 0;
  int contentRead = 0;
  int downloads = 0;
  int found = 0;
  int finished = 0;  // downloads stored

 protected:
  // Called after each announcement was noted, with its kind.
  virtual void Noted(Kind /*kind*/) {}

 private:
  void OnProgress(const Outdoor::ev_DownloadingProgressEvent& e) {
    progress.push_back(e->percent);
    Noted(Kind::Progress);
  }
  void OnLost(const Outdoor::ev_DeviceLostEvent& e) {
    lost.emplace_back(e->attempts, e->maximum);
    failures.push_back(e->failure);
    Noted(Kind::Lost);
  }
  void OnReady(const Outdoor::ev_DeviceReadyEvent&) {
    ++ready;
    Noted(Kind::Ready);
  }
  void OnHeader(const Outdoor::ev_DeviceLogHeaderReadEvent& e) {
    headers.push_back(e->index);
    Noted(Kind::Header);
  }
  void OnContent(const Outdoor::ev_DeviceContentReadEvent&) {
    ++contentRead;
    Noted(Kind::Content);
  }
  void OnDownload(const Outdoor::ev_DownloadLogEvent& e) {
    ++downloads;
    downloadLogs.push_back(e->log);
    Noted(Kind::Download);
  }
  void OnFound(const Outdoor::ev_DeviceFound::EventType&) {
    ++found;
    Noted(Kind::Found);
  }
  void OnMessage(const Outdoor::ev_UserMessageEvent& e) {
    messages.emplace_back(e->text);
    Noted(Kind::Message);
  }
  void OnFinished(const Outdoor::ev_DownloadingFinishedEvent&) {
    ++finished;
    Noted(Kind::Finished);
  }

  template <class E>
  using Proxy = SwToolkit::TValueEventObserverProxy<Journal, E>;
  Proxy<Outdoor::ev_DownloadingProgressEvent> progress_;
  Proxy<Outdoor::ev_DeviceLostEvent> lost_;
  Proxy<Outdoor::ev_DeviceReadyEvent> ready_;
  Proxy<Outdoor::ev_DeviceLogHeaderReadEvent> header_;
  Proxy<Outdoor::ev_DeviceContentReadEvent> content_;
  Proxy<Outdoor::ev_DownloadLogEvent> download_;
  Proxy<Outdoor::ev_DeviceFound> found_;
  Proxy<Outdoor::ev_UserMessageEvent> message_;
  Proxy<Outdoor::ev_DownloadingFinishedEvent> finished_;
};

namespace FlowHarness {

inline constexpr int kUnitPort = 200;

// The settings file of the test program, which the device library reads as well.
inline Platform::SettingsFile Settings() {
  return Platform::SettingsFile(Platform::ProgramPaths::ForRunningProgram().SettingsFile());
}

// The window's stand-in of a test program. Made before the managers, it goes after them at
// exit: the device manager's worker may post until it is joined.
inline SwToolkit::ReceiverQueue& Window() {
  static SwToolkit::ReceiverQueue window;
  return window;
}

// Makes the window queue the receiver of marshalled calls and creates the managers in the
// program's order, with the stored logs under logRoot. Once per process.
inline void StartManagers(SwToolkit::IMessageReceiver& window, const std::filesystem::path& root) {
  Outdoor::StartManagers({.window = &window, .logRoot = root});
}

// Makes the library's search try only the given device, as COM200.
inline void PointLibraryAt(const std::string& devicePath) {
  auto settings = Settings();
  settings.WriteString("Port Names", "COM" + std::to_string(kUnitPort), devicePath);
  settings.WriteInteger("Port Settings", "ForcePortNr", kUnitPort);
}

// Lets the worker finish what it has queued, and the window thread what was posted.
inline void Settle(SwToolkit::ReceiverQueue& window) {
  using namespace std::chrono_literals;
  for (int i = 0; i < 50; ++i) {
    window.RunUntil([] { return false; }, 100ms);
    if (Outdoor::DeviceManager::Instance().Idle() && window.Pending() == 0) {
      return;
    }
  }
}

// The files with the extension in the units' folders under root.
inline std::vector<std::filesystem::path> Files(const std::filesystem::path& root,
                                                const std::string& extension) {
  std::vector<std::filesystem::path> files;
  for (const auto& dir : std::filesystem::directory_iterator(root)) {
    if (!dir.is_directory()) {
      continue;
    }
    for (const auto& file : std::filesystem::directory_iterator(dir.path())) {
      if (file.path().extension() == extension) {
        files.push_back(file.path());
      }
    }
  }
  return files;
}

// Makes the folder anew, empty: what an earlier test or run stored there is gone.
inline void MakeEmpty(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  std::filesystem::create_directories(folder);
}

// A simulated unit (r7sim) plugged in where the library's search looks: reached through a
// link of its own, which is cut when the unit goes (see UnitLink).
class PluggedUnit {
 public:
  explicit PluggedUnit(const std::vector<std::string>& arguments = {})
      : process_(BinFolder() / "r7sim", arguments),
        link_(BinFolder() / "unit-links", process_.DevicePath()) {
    PointLibraryAt(link_.Path().string());
  }

  // False when r7sim did not start or no link leads to it.
  bool Started() const { return !process_.DevicePath().empty() && !link_.Path().empty(); }
  // The line is dead: its number may already serve another unit.
  void Cut() { link_.Cut(); }
  // Unplugged: the library finds nothing where the unit was.
  void Stop() {
    link_.Cut();
    process_.Stop();
  }

 private:
  SimProcess process_;
  UnitLink link_;
};

}  // namespace FlowHarness
}  // namespace Halvo::Testing
