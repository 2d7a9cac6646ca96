// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/LogGrid.h"

#include "storage/OutdoorLog.h"

namespace Halvo::Outdoor {
namespace {

// Roles above Qt::UserRole, so they never collide with Qt's own roles. A row keeps its log pointer
// in column 0 under kLogRole. The header item keeps each column's design name under
// kColumnNameRole.
constexpr int kLogRole = Qt::UserRole;
constexpr int kColumnNameRole = Qt::UserRole + 1;

}  // namespace

// The pointer is stored in log_ and also in column 0's data. This lets LogOf find it from any
// QTreeWidgetItem, not only a LogItem.
LogItem::LogItem(OutdoorLog* log) : QTreeWidgetItem(UserType), log_(log) {
  setData(0, kLogRole, QVariant::fromValue(static_cast<void*>(log)));
}

bool LogItem::operator<(const QTreeWidgetItem& other) const {
  OutdoorLog* mine = log_;
  OutdoorLog* theirs = LogOf(&other);
  // With no log on either side, or with the row outside a tree, every comparison is false, so such
  // rows count as equal.
  if (mine == nullptr || theirs == nullptr || treeWidget() == nullptr) {
    return false;
  }
  // The sort column's name chooses the key: "colDate" sorts by start time, and any other name
  // sorts by duration.
  const std::string column = ColumnName(*treeWidget(), treeWidget()->sortColumn());
  return CompareLogs(FactsOf(*mine), FactsOf(*theirs), column) < 0;
}

OutdoorLog* LogOf(const QTreeWidgetItem* item) {
  if (item == nullptr) {
    return nullptr;
  }
  // A row without kLogRole data converts to a null pointer, so plain rows give nullptr.
  return static_cast<OutdoorLog*>(item->data(0, kLogRole).value<void*>());
}

void NameColumn(QTreeWidget& grid, int column, std::string_view name) {
  grid.headerItem()->setData(column, kColumnNameRole,
                             QString::fromUtf8(name.data(), static_cast<int>(name.size())));
}

std::string ColumnName(const QTreeWidget& grid, int column) {
  // An out-of-range column gives an empty name, which ColumnNamed never finds for a real name.
  if (column < 0 || column >= grid.columnCount()) {
    return {};
  }
  return grid.headerItem()->data(column, kColumnNameRole).toString().toStdString();
}

int ColumnNamed(const QTreeWidget& grid, std::string_view name) {
  // A linear scan in which the first match wins, so duplicate names resolve to the lowest column.
  for (int column = 0; column < grid.columnCount(); ++column) {
    if (ColumnName(grid, column) == name) {
      return column;
    }
  }
  return -1;
}

LogCellDelegate::LogCellDelegate(std::string column, Draw draw, QObject* parent)
    : QStyledItemDelegate(parent), column_(std::move(column)), draw_(std::move(draw)) {}

void LogCellDelegate::initStyleOption(QStyleOptionViewItem* option,
                                      const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  // The log is stored only in column 0, so a cell of any column looks it up through its sibling
  // there.
  OutdoorLog* log =
      static_cast<OutdoorLog*>(index.siblingAtColumn(0).data(kLogRole).value<void*>());
  // A row without a log draws an empty text in a plain font.
  const CellLook look = log != nullptr ? draw_(log, column_) : CellLook{};
  option->text = QString::fromStdString(look.text);
  QFont font = option->font;
  font.setBold(look.bold);
  // Italic and underline are always cleared. Only the draw operation's bold and strike-out show,
  // whatever the style option held before.
  font.setItalic(false);
  font.setUnderline(false);
  font.setStrikeOut(look.strikeOut);
  option->font = font;
  // HasDisplay makes the style draw option->text even though the item's own display text may be
  // empty.
  option->features |= QStyleOptionViewItem::HasDisplay;
}

}  // namespace Halvo::Outdoor
