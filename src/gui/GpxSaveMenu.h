// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPersistentModelIndex>
#include <QTreeWidget>

#include "gui/TrackWindows.h"

namespace Halvo::Outdoor {

class OutdoorLog;

// The grid's context menu on a downloaded log's row, from the pointer or the menu key: "Show
// Track…" opens the log's track window (or brings it to the front); "Save as GPX…" and "Save
// as CSV…" ask for a file with the standard file dialog and write the log there as a GPX track
// or as a CSV table of its points. The log's exported state stays as it is; only the KML
// export changes it.
class GpxSaveMenu : public QObject {
 public:
  // Owned by the grid, whose context menu it becomes.
  static void Attach(QTreeWidget* grid);

 private:
  explicit GpxSaveMenu(QTreeWidget* grid);
  void Show(const QPoint& position);
  enum class Format { kGpx, kCsv };
  void Save(OutdoorLog& log, Format format, const QPersistentModelIndex& row);

  QTreeWidget* grid_;
  TrackWindows* trackWindows_;
};

}  // namespace Halvo::Outdoor
