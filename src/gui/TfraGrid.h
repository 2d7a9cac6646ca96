#pragma once

#include <QLabel>
#include <QTreeWidget>
#include <QWidget>

#include "ui_TfraGrid.h"

namespace Halvo::Outdoor {

// The log grid with its status line. Starts sorted by date, newest first.
class TfraGrid : public QWidget {
 public:
  static constexpr int kDateWidth = 128;
  static constexpr int kDurationWidth = 55;

  explicit TfraGrid(QWidget* parent = nullptr);

  QTreeWidget* Tree() const { return ui_.Tree; }
  QLabel* lblDevStatus() const { return ui_.lblDevStatus; }

 private:
  Ui::TfraGrid ui_;
};

}  // namespace Halvo::Outdoor
