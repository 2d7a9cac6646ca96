// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include "ui_TfraNoConn.h"

namespace Halvo::Outdoor {

// Shown in the source panel while no unit is connected.
class TfraNoConn : public QWidget {
 public:
  explicit TfraNoConn(QWidget* parent = nullptr);

 private:
  Ui::TfraNoConn ui_;
};

}  // namespace Halvo::Outdoor
