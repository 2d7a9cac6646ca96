#include "gui/GpxSaveMenu.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <string>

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
  QMenu menu(grid_);
  QAction* show = menu.addAction(QObject::tr("Show Track…"));
  QAction* save = menu.addAction(QObject::tr("Save as GPX…"));
  // A log that is not downloaded yet has no track to show or save.
  for (QAction* action : {show, save}) {
    action->setEnabled(log->LogStatus().Get() != LogStatusValue::kHeaderOnly);
  }
  // Chosen however the action fires: by the pointer, the keyboard or an accessibility tool.
  QAction* chosen = nullptr;
  QObject::connect(&menu, &QMenu::triggered, &menu,
                   [&chosen](QAction* action) { chosen = action; });
  menu.exec(grid_->viewport()->mapToGlobal(position));
  if (chosen == show) {
    trackWindows_->Show(*log);
  } else if (chosen == save) {
    Save(*log);
  }
}

void GpxSaveMenu::Save(OutdoorLog& log) {
  const QString name = QFileInfo(QString::fromStdString(log.FilePath())).completeBaseName();
  const QString path = QFileDialog::getSaveFileName(
      grid_, QObject::tr("Save as GPX"), QDir::home().filePath(name + QStringLiteral(".gpx")),
      QObject::tr("GPX files (*.gpx)"));
  if (path.isEmpty()) {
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
