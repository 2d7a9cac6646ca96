// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/GpxSaveMenu.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPersistentModelIndex>
#include <optional>
#include <string>
#include <utility>

#include "core/track/TrackCsv.h"
#include "export/GpxWriter.h"
#include "gui/LogGrid.h"
#include "gui/RegionalTexts.h"
#include "storage/OutdoorLog.h"

namespace Halvo::Outdoor {

void GpxSaveMenu::Attach(QTreeWidget* grid) {
  new GpxSaveMenu(grid);
}

GpxSaveMenu::GpxSaveMenu(QTreeWidget* grid)
    : QObject(grid), grid_(grid), trackWindows_(new TrackWindows(grid)) {
  grid->setContextMenuPolicy(Qt::CustomContextMenu);
  // An item view reports the position in its viewport's coordinates.
  QObject::connect(grid, &QWidget::customContextMenuRequested, this,
                   [this](const QPoint& position) { Show(position); });
}

void GpxSaveMenu::Show(const QPoint& position) {
  OutdoorLog* log = LogOf(grid_->itemAt(position));
  if (log == nullptr) {
    return;
  }
  // The menu and the file dialog let other work run, which may take the row's log away (a
  // unit found, another unit's logs chosen): the log is used only while its row is there.
  const QPersistentModelIndex row(grid_->indexAt(position));
  QMenu menu(grid_);
  // A log that is not downloaded yet has no track to show or save.
  const bool downloaded = log->LogStatus().Get() != LogStatusValue::kHeaderOnly;
  QAction* show = menu.addAction(QObject::tr("Show Track…"));
  show->setEnabled(downloaded);
  // Chosen however an action fires: by the pointer, the keyboard or an accessibility tool.
  bool showChosen = false;
  QObject::connect(show, &QAction::triggered, &menu, [&showChosen] { showChosen = true; });
  std::optional<Format> chosen;
  for (const auto& [text, format] : {std::pair{QObject::tr("Save as GPX…"), Format::kGpx},
                                     std::pair{QObject::tr("Save as CSV…"), Format::kCsv}}) {
    QAction* save = menu.addAction(text);
    save->setEnabled(downloaded);
    QObject::connect(save, &QAction::triggered, &menu,
                     [&chosen, format = format] { chosen = format; });
  }
  menu.exec(grid_->viewport()->mapToGlobal(position));
  if (!row.isValid()) {
    return;  // the log went while the menu was open
  }
  if (showChosen) {
    trackWindows_->Show(*log);
  } else if (chosen) {
    Save(*log, *chosen, row);
  }
}

void GpxSaveMenu::Save(OutdoorLog& log, Format format, const QPersistentModelIndex& row) {
  const bool csv = format == Format::kCsv;
  const QString title = csv ? QObject::tr("Save as CSV") : QObject::tr("Save as GPX");
  const QString name = QFileInfo(QString::fromStdString(log.FilePath())).completeBaseName();
  const QString path = QFileDialog::getSaveFileName(
      grid_, title, QDir::home().filePath(name + (csv ? ".csv" : ".gpx")),
      csv ? QObject::tr("CSV files (*.csv)") : QObject::tr("GPX files (*.gpx)"));
  if (path.isEmpty()) {
    return;
  }
  if (!row.isValid()) {
    QMessageBox::warning(grid_, title,
                         QObject::tr("The log is no longer listed; nothing was written."));
    return;
  }
  std::string error;
  const bool written = csv ? Track::WriteCsvFile(log, path.toStdString(), &error)
                           : WriteGpxFile(log, path.toStdString(), SystemDateTimeFormat(), &error);
  if (!written) {
    QMessageBox::warning(grid_, title,
                         (csv ? QObject::tr("The CSV file could not be written (%1).")
                              : QObject::tr("The GPX file could not be written (%1)."))
                             .arg(QString::fromStdString(error)));
  }
}

}  // namespace Halvo::Outdoor
