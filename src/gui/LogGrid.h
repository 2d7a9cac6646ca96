// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <functional>
#include <string>
#include <string_view>

#include "gui/LogGridRules.h"

// The log grid's parts on the Qt side: rows that carry their log, the column names, the
// order of rows and the drawing of the date and duration cells.
namespace Halvo::Outdoor {

class OutdoorLog;

// A grid row; its data is the log (not owned).
class LogItem : public QTreeWidgetItem {
 public:
  explicit LogItem(OutdoorLog* log);
  OutdoorLog* Log() const { return log_; }
  // Rows without a log keep their order.
  bool operator<(const QTreeWidgetItem& other) const override;

 private:
  OutdoorLog* log_;
};

// The log of a row; null for a row without one (or no row).
OutdoorLog* LogOf(const QTreeWidgetItem* item);

// Columns are known by name, as the design names them ("colDate", "colDuration").
void NameColumn(QTreeWidget& grid, int column, std::string_view name);
std::string ColumnName(const QTreeWidget& grid, int column);
int ColumnNamed(const QTreeWidget& grid, std::string_view name);  // -1 when there is none

// Draws the cells of one named column through a draw operation that decides text and font.
class LogCellDelegate : public QStyledItemDelegate {
 public:
  using Draw = std::function<CellLook(OutdoorLog* log, std::string_view column)>;

  LogCellDelegate(std::string column, Draw draw, QObject* parent);

  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

 private:
  std::string column_;
  Draw draw_;
};

}  // namespace Halvo::Outdoor
