#include "gui/GpxSaveMenu.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPersistentModelIndex>
#include <string>

#include "export/GpxWriter.h"
#include "gui/LogGrid.h"
#include "gui/RegionalTexts.h"
#include "storage/OutdoorLog.h"

namespace Halvo::Outdoor {

void GpxSaveMenu::Attach(QTreeWidget* grid) {
  new GpxSaveMenu(grid);
}

GpxSaveMenu::GpxSaveMenu(QTreeWidget* grid) : QObject(grid), grid_(grid) {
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
  QAction* save = menu.addAction(QObject::tr("Save as GPX…"));
  // A log that is not downloaded yet has no track to save.
  save->setEnabled(log->LogStatus().Get() != LogStatusValue::kHeaderOnly);
  // Chosen however the action fires: by the pointer, the keyboard or an accessibility tool.
  bool chosen = false;
  QObject::connect(save, &QAction::triggered, &menu, [&chosen] { chosen = true; });
  menu.exec(grid_->viewport()->mapToGlobal(position));
  if (chosen && row.isValid()) {
    Save(*log, row);
  }
}

void GpxSaveMenu::Save(OutdoorLog& log, const QPersistentModelIndex& row) {
  const QString name = QFileInfo(QString::fromStdString(log.FilePath())).completeBaseName();
  const QString path = QFileDialog::getSaveFileName(
      grid_, QObject::tr("Save as GPX"), QDir::home().filePath(name + QStringLiteral(".gpx")),
      QObject::tr("GPX files (*.gpx)"));
  if (path.isEmpty()) {
    return;
  }
  if (!row.isValid()) {
    QMessageBox::warning(grid_, QObject::tr("Save as GPX"),
                         QObject::tr("The log is no longer listed; no GPX file was written."));
    return;
  }
  std::string error;
  if (!WriteGpxFile(log, path.toStdString(), SystemDateTimeFormat(), &error)) {
    QMessageBox::warning(
        grid_, QObject::tr("Save as GPX"),
        QObject::tr("The GPX file could not be written (%1).").arg(QString::fromStdString(error)));
  }
}

}  // namespace Halvo::Outdoor
