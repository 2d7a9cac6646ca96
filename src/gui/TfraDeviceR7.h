// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>
#include <QWidget>

#include "ui_TfraDeviceR7.h"

namespace Halvo::Outdoor {

// Shown in the source panel while a unit is connected: its name and the preview of the
// focused log on the unit's screen.
class TfraDeviceR7 : public QWidget {
 public:
  explicit TfraDeviceR7(QWidget* parent = nullptr);

  QLabel* lblDevCode() const { return ui_.lblDevCode; }
  QLabel* ImgPreview() const { return ui_.ImgPreview; }
  QLabel* imgBack() const { return ui_.imgBack; }

 private:
  Ui::TfraDeviceR7 ui_;
};

}  // namespace Halvo::Outdoor
