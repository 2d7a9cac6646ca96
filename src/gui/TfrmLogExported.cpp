// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/TfrmLogExported.h"

#include "toolkit/Diagnostics.h"

namespace Halvo::Outdoor {

TfrmLogExported::TfrmLogExported(QWidget* parent, GuiSettings settings)
    : QDialog(parent), settings_(std::move(settings)) {
  ui_.setupUi(this);
  ApplyWindowStyle();
  connect(ui_.btnExport, &QPushButton::clicked, this, [this] { btnExportClick(); });
}

void TfrmLogExported::ApplyWindowStyle() {
  // A title but no system menu or close box: OK is the way out.
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (settings_.StayOnTop()) {
    flags |= Qt::WindowStaysOnTopHint;
  }
  setWindowFlags(flags);
}

void TfrmLogExported::ShowModal() {
  // The style is applied again on each showing, so the dialog follows the current stay-on-top
  // setting rather than the one read at construction.
  ApplyWindowStyle();
  adjustSize();
  if (parentWidget() != nullptr) {
    // adjustSize runs first so that rect() has the final size; the dialog is then centred on the
    // top-level window that holds its parent.
    move(parentWidget()->window()->frameGeometry().center() - rect().center());
  }
  exec();
}

void TfrmLogExported::btnExportClick() {
  accept();
}

void TfrmLogExported::done(int result) {
  // A ticked box means "don't ask again", so the stored value is its negation; done covers OK, Esc
  // and closing alike.
  VERIFY(settings_.SetMessageAfterExport(!ui_.chbAskAgain->isChecked()));
  QDialog::done(result);
}

}  // namespace Halvo::Outdoor
