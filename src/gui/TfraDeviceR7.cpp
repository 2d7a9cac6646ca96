// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/TfraDeviceR7.h"

#include "gui/GuiResources.h"

namespace Halvo::Outdoor {

TfraDeviceR7::TfraDeviceR7(QWidget* parent) : QWidget(parent) {
  InitGuiResources();
  ui_.setupUi(this);
  ui_.ImgPreview->raise();  // the preview lies on top of its background
}

}  // namespace Halvo::Outdoor
