// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/TfraGrid.h"

#include <QHeaderView>

#include "gui/LogGrid.h"

namespace Halvo::Outdoor {

TfraGrid::TfraGrid(QWidget* parent) : QWidget(parent) {
  ui_.setupUi(this);
  // The unit selector is hidden in this grid.
  ui_.cmbUnit->hide();
  QTreeWidget& tree = *ui_.Tree;
  NameColumn(tree, 0, kColDate);
  NameColumn(tree, 1, kColDuration);
  // The date takes what the duration leaves of the width.
  QHeaderView& header = *tree.header();
  header.setStretchLastSection(false);
  // The date column takes what the duration leaves, and the duration keeps a fixed width.
  header.setSectionResizeMode(0, QHeaderView::Stretch);
  header.setSectionResizeMode(1, QHeaderView::Fixed);
  // The minimum applies to every section, so the date column never gets narrower than the
  // duration's width.
  header.setMinimumSectionSize(kDurationWidth);
  header.resizeSection(0, kDateWidth);
  header.resizeSection(1, kDurationWidth + 10);
  // The rows start sorted by the date column, descending.
  tree.sortByColumn(0, Qt::DescendingOrder);
}

}  // namespace Halvo::Outdoor
