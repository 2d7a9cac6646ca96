// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/TrackWindows.h"

#include "gui/MapSettings.h"
#include "storage/OutdoorLog.h"

namespace Halvo::Outdoor {

// owner_'s top-level window becomes the parent of every track window.
TrackWindows::TrackWindows(QWidget* owner) : QObject(owner), owner_(owner) {}

TrackWindow* TrackWindows::Find(const std::string& filePath) const {
  const auto it = windows_.find(filePath);
  // Returns null both for an unknown path and for an entry whose window has already been deleted.
  return it == windows_.end() ? nullptr : it->second.data();
}

TrackWindow* TrackWindows::Show(OutdoorLog& log) {
  // Drops the entries of closed, deleted windows, so such a log gets a fresh window.
  std::erase_if(windows_, [](const auto& entry) { return entry.second.isNull(); });
  TrackWindow* window = Find(log.FilePath());
  if (window == nullptr) {
    // Read afresh for each window: a changed settings file counts from the next one.
    const MapSettings settings = MapSettings::ForRunningProgram();
    const TileSource source{QString::fromStdString(settings.TileUrl()), settings.Enabled(),
                            TileCacheFolder(), timeoutMs_};
    window = new TrackWindow(SnapshotOf(log), source,
                             QString::fromStdString(settings.Attribution()), owner_->window());
    // Keyed by file path, so later calls for the same log reuse this window.
    windows_[log.FilePath()] = window;
  }
  // A minimised window is restored before it is raised and activated.
  if (window->isMinimized()) {
    window->showNormal();
  }
  window->show();
  window->raise();
  window->activateWindow();
  return window;
}

}  // namespace Halvo::Outdoor
