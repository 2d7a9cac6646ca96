// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/DesktopHandler.h"

#include <QDesktopServices>
#include <QUrl>

namespace Halvo::Outdoor {

bool DesktopHandler::Open(const std::string& pathOrAddress) {
  const QString text = QString::fromStdString(pathOrAddress);
  const QUrl url = text.contains(QStringLiteral("://")) ? QUrl(text) : QUrl::fromLocalFile(text);
  return QDesktopServices::openUrl(url);
}

}  // namespace Halvo::Outdoor
