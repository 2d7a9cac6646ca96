// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program, started as the program starts, with a driver that waits for one
// moment of its work and then closes it one way. The close-moment test runs it once per case,
// in a folder of its own that holds it (as "trailmill"), the device library and the settings.
//
//   trailmill --moment MOMENT --way WAY --home FOLDER
//
// MOMENT: search, open, list, download, save, export, dialog, nolib, trackview
// WAY:    window (the window's close on the window thread), term, int, hup (the signal),
//         term2 (SIGTERM, and again while the program ends)
//
// When the moment comes it prints "moment NANOSECONDS" (the steady clock) on standard
// output, then closes the program. "mid-save" follows when a save was caught half-way.
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

#include "gui/LogGrid.h"
#include "gui/Program.h"
#include "gui/TfrmPathwickMain.h"
#include "gui/TrackWindows.h"
#include "storage/OutdoorLog.h"

namespace {

using namespace Halvo::Outdoor;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Options {
  std::string moment;
  std::string way;
  fs::path home;
};

std::string Text(const fs::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Files of the unit's log folders whose name contains `part`.
bool AnyLogFile(const fs::path& folder, const std::string& part) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (entry.path().filename().string().rfind("DEVICE", 0) != 0) {
      continue;
    }
    for (const auto& file : fs::directory_iterator(entry.path(), error)) {
      if (file.path().filename().string().find(part) != std::string::npos) {
        return true;
      }
    }
  }
  return false;
}

class CloseDriver {
 public:
  CloseDriver(Options options, fs::path programFolder)
      : options_(std::move(options)), folder_(std::move(programFolder)) {}

  ~CloseDriver() {
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
    }
    if (watcher_.joinable()) {
      watcher_.join();
    }
  }

  // On the window thread, once the window is shown.
  void Start(TfrmPathwickMain& window) {
    window_ = &window;
    shown_ = Clock::now();
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [this] {
      std::lock_guard lock(mutex_);
      finished_ = true;
    });
    if (options_.moment == "save") {
      watcher_ = std::thread([this] { WatchSaves(); });
      return;
    }
    auto* timer = new QTimer(&window);
    QObject::connect(timer, &QTimer::timeout, [this, timer] {
      if (Poll()) {
        timer->stop();
      }
    });
    timer->start(10);
  }

 private:
  // True once the moment has come and the close is under way.
  bool Poll() {
    const std::string& moment = options_.moment;
    if (moment == "search") {
      return Reached(Text(folder_ / "r7debug.log").find("Error SearchOnPort") != std::string::npos);
    }
    if (moment == "open") {
      return Reached(PortOpen());
    }
    if (moment == "list") {
      return Reached(Text(folder_ / "r7debug.log").find("Call GetTrackHeader") !=
                     std::string::npos);
    }
    if (moment == "download") {
      return Reached(Text(folder_ / "r7debug.log").find("Call GetTrackPoints") !=
                     std::string::npos);
    }
    if (moment == "nolib") {
      return Reached(Clock::now() - shown_ > std::chrono::milliseconds(800));
    }
    if (moment == "export" || moment == "dialog") {
      return Export();
    }
    if (moment == "trackview") {
      return TrackView();
    }
    return false;
  }

  // A downloaded log's track window open, its tile requests waiting on a server that never
  // answers (the settings point the map at it).
  bool TrackView() {
    QTreeWidget* tree = window_->GridFrame()->Tree();
    if (trackWindow_ == nullptr) {
      for (int row = 0; row < tree->topLevelItemCount(); ++row) {
        OutdoorLog* log = LogOf(tree->topLevelItem(row));
        if (log != nullptr && log->LogStatus().Get() != LogStatusValue::kHeaderOnly) {
          trackWindow_ = tree->findChild<TrackWindows*>()->Show(*log);
          break;
        }
      }
      return false;
    }
    return Reached(trackWindow_->Tiles()->Requests() > 0);
  }

  bool Reached(bool reached) {
    if (reached) {
      Close("");
    }
    return reached;
  }

  // Exports the first downloaded log as the user does (row chosen, Export pressed). For
  // "export" the close is asked for just before, so it arrives while the export runs; for
  // "dialog" once the export-done dialog shows (this timer runs in the dialog's loop too).
  bool Export() {
    if (exportPressed_) {
      return Reached(window_->LogExportedDialog()->isVisible());
    }
    QTreeWidget* tree = window_->GridFrame()->Tree();
    for (int row = 0; row < tree->topLevelItemCount(); ++row) {
      QTreeWidgetItem* item = tree->topLevelItem(row);
      OutdoorLog* log = LogOf(item);
      if (log == nullptr || log->LogStatus().Get() != LogStatusValue::kDownloaded) {
        continue;
      }
      tree->setCurrentItem(item);
      exportPressed_ = true;
      QPushButton* exportButton = window_->Form().btnExport;
      if (options_.moment == "export") {
        Close("");
        exportButton->click();
        return true;
      }
      // The dialog's loop must not run inside this timer's call, or the timer stops firing.
      QMetaObject::invokeMethod(exportButton, &QPushButton::click, Qt::QueuedConnection);
      return false;
    }
    return false;
  }

  // The unit's port, as the settings name it, is open in this process.
  bool PortOpen() const {
    const std::string settings = Text(folder_ / "trailmill.ini");
    const auto at = settings.find("COM200=");
    if (at == std::string::npos) {
      return false;
    }
    const std::string port = settings.substr(at + 7, settings.find('\n', at) - at - 7);
    std::error_code error;
    for (const auto& fd : fs::directory_iterator("/proc/self/fd", error)) {
      if (fs::read_symlink(fd.path(), error) == port) {
        return true;
      }
    }
    return false;
  }

  // A save lasts milliseconds on the window thread: watched from a thread of its own, by the
  // temporary file it writes once a download has ended (the logs listed before are saved
  // too, header only). Should every save slip through, the close follows the first.
  void WatchSaves() {
    bool downloaded = false;
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (finished_) {
          return;
        }
      }
      if (!downloaded) {
        downloaded =
            Text(folder_ / "r7debug.log").find("GetTrackPoints Call OK") != std::string::npos;
      } else if (AnyLogFile(folder_, ".dat.tmp")) {
        Close("mid-save");
        return;
      }
      if (AnyLogFile(folder_, ".bmp")) {
        Close("after-save");
        return;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  }

  // Says when, then closes the program the chosen way.
  void Close(const char* note) {
    std::lock_guard lock(mutex_);
    if (finished_ || closed_) {
      return;
    }
    closed_ = true;
    const auto now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch());
    std::printf("moment %lld %s\n", static_cast<long long>(now.count()), note);
    std::fflush(stdout);
    const std::string& way = options_.way;
    if (way == "window") {
      // Runs only inside the event loop, while the window lives.
      QMetaObject::invokeMethod(
          qApp, [window = window_] { window->close(); }, Qt::QueuedConnection);
    } else if (way == "term2") {
      // A second SIGTERM while the program is already ending.
      ::kill(::getpid(), SIGTERM);
      std::thread([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::kill(::getpid(), SIGTERM);
      }).detach();
    } else {
      ::kill(::getpid(), way == "term" ? SIGTERM : way == "int" ? SIGINT : SIGHUP);
    }
  }

  Options options_;
  fs::path folder_;
  TfrmPathwickMain* window_ = nullptr;
  Clock::time_point shown_;
  bool exportPressed_ = false;
  QPointer<TrackWindow> trackWindow_;
  std::mutex mutex_;
  bool finished_ = false;
  bool closed_ = false;
  std::thread watcher_;
};

bool Parse(int argc, char** argv, Options& options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    if (key == "--moment") {
      options.moment = argv[i + 1];
    } else if (key == "--way") {
      options.way = argv[i + 1];
    } else if (key == "--home") {
      options.home = argv[i + 1];
    }
  }
  return !options.moment.empty() && !options.way.empty() && !options.home.empty();
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!Parse(argc, argv, options)) {
    std::fprintf(stderr, "usage: trailmill --moment MOMENT --way WAY --home FOLDER\n");
    return 2;
  }
  // A desktop of its own: the single-instance lock, Google Earth's settings, no display.
  ::setenv("HOME", options.home.c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (options.home / "runtime").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (options.home / "config").c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const fs::path folder = fs::canonical("/proc/self/exe").parent_path();
  CloseDriver driver(options, folder);
  int qtArgc = 1;
  return RunTrailmill(qtArgc, argv, [&driver](TfrmPathwickMain& window) { driver.Start(window); });
}
