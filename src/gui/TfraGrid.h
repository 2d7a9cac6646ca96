// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QTreeWidget>
#include <QWidget>

#include "ui_TfraGrid.h"

namespace Halvo::Outdoor {

// The log grid with its status line, and above it a choice of the unit whose stored logs are
// listed (shown only while no unit is connected and more than one has logs stored). Starts
// sorted by date, newest first.
class TfraGrid : public QWidget {
 public:
  static constexpr int kDateWidth = 128;
  static constexpr int kDurationWidth = 55;

  explicit TfraGrid(QWidget* parent = nullptr);

  QTreeWidget* Tree() const { return ui_.Tree; }
  QLabel* lblDevStatus() const { return ui_.lblDevStatus; }
  QComboBox* cmbUnit() const { return ui_.cmbUnit; }

 private:
  Ui::TfraGrid ui_;
};

}  // namespace Halvo::Outdoor
