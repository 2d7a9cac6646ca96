// SPDX-License-Identifier: LGPL-3.0-or-later
#include "platform/RegionalTime.h"

#include <QDate>
#include <QLocale>
#include <QTime>

namespace Halvo::Platform {

std::string RegionalShortDate(int year, int month, int day) {
  return QLocale::system().toString(QDate(year, month, day), QLocale::ShortFormat).toStdString();
}

std::string RegionalShortTime(int hour, int minute, int second) {
  return QLocale::system()
      .toString(QTime(hour, minute, second), QLocale::ShortFormat)
      .toStdString();
}

std::string RegionalDateLongTime(int year, int month, int day, int hour, int minute, int second) {
  // The system locale is read once, so the date and the time come from the same settings.
  const QLocale locale = QLocale::system();
  QString timeFormat = locale.timeFormat(QLocale::LongFormat);
  // Every 't' is dropped from the long time format, which removes the time-zone field, e.g.
  // "HH:mm:ss t" becomes "HH:mm:ss ".
  timeFormat.remove(QLatin1Char('t'));
  const QDate date(year, month, day);
  const QTime time(hour, minute, second);
  // trimmed removes the space left behind where the zone was.
  return (locale.toString(date, QLocale::ShortFormat) + " " + locale.toString(time, timeFormat))
      .trimmed()
      .toStdString();
}

}  // namespace Halvo::Platform
