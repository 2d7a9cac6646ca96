/*
 * Builds date and time formatters from the system locale's short formats; each lambda holds its
 * own copy of the locale, so the formatters remain usable after this function returns.
 */
#include "cli/RegionalFormat.h"

#include <QDate>
#include <QLocale>
#include <QTime>

namespace Halvo::Cli {

Outdoor::RegionalDateTime SystemShortDateTime() {
  const QLocale locale = QLocale::system();
  return {
      [locale](const SwToolkit::time_type& t) {
        return locale.toString(QDate(t.year, t.month, t.day), QLocale::ShortFormat).toStdString();
      },
      [locale](const SwToolkit::time_type& t) {
        return locale.toString(QTime(t.hour, t.minute, t.second), QLocale::ShortFormat)
            .toStdString();
      }};
}

}  // namespace Halvo::Cli
