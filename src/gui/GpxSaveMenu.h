#pragma once

#include <QObject>
#include <QPersistentModelIndex>
#include <QTreeWidget>

namespace Halvo::Outdoor {

class OutdoorLog;

// The grid's context menu on a downloaded log's row: "Save as GPX…" asks for a file with the
// standard file dialog and writes the log there as a GPX track. The log's exported state stays
// as it is; only the KML export changes it.
class GpxSaveMenu : public QObject {
 public:
  // Owned by the grid, whose context menu it becomes.
  static void Attach(QTreeWidget* grid);

 private:
  explicit GpxSaveMenu(QTreeWidget* grid);
  void Show(const QPoint& position);
  void Save(OutdoorLog& log, const QPersistentModelIndex& row);

  QTreeWidget* grid_;
};

}  // namespace Halvo::Outdoor
