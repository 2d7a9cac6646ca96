// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include "core/managers/GoogleManager.h"
#include "gui/GuiSettings.h"
#include "ui_TfrmLogExported.h"

namespace Halvo::Outdoor {

// Shown after an export: where Google Earth keeps the track, and that it is gone once
// Google Earth closes. Its check box turns the dialog off for good.
class TfrmLogExported : public QDialog, public IExportDoneDialog {
 public:
  explicit TfrmLogExported(QWidget* parent = nullptr,
                           GuiSettings settings = GuiSettings::ForRunningProgram());

  // Shows the dialog modally, on top of other windows when the main window is.
  void ShowModal() override;

  QCheckBox* chbAskAgain() const { return ui_.chbAskAgain; }
  QPushButton* btnExport() const { return ui_.btnExport; }

  // However the dialog is left (OK, Esc, closed), "MessageAfterExport" follows the check box.
  void done(int result) override;

 private:
  void ApplyWindowStyle();
  void btnExportClick();

  Ui::TfrmLogExported ui_;
  GuiSettings settings_;
};

}  // namespace Halvo::Outdoor
