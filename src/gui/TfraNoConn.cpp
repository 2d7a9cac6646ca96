// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/TfraNoConn.h"

#include <QGraphicsDropShadowEffect>

namespace Halvo::Outdoor {

TfraNoConn::TfraNoConn(QWidget* parent) : QWidget(parent) {
  ui_.setupUi(this);
  // The shadow effect is created with the rounded panel as its parent and drawn under it: an
  // 8-pixel blur, offset three pixels right and down, in translucent black.
  auto* shadow = new QGraphicsDropShadowEffect(ui_.pnlRound);
  shadow->setBlurRadius(8);
  shadow->setOffset(3, 3);
  shadow->setColor(QColor(0, 0, 0, 70));
  ui_.pnlRound->setGraphicsEffect(shadow);
}

}  // namespace Halvo::Outdoor
