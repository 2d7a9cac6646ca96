#include "gui/RegionalTexts.h"

#include <QDate>
#include <QLocale>
#include <QTime>

namespace Halvo::Outdoor {

RegionalDateTime SystemDateTimeFormat() {
  RegionalDateTime format;
  format.shortDate = [](const SwToolkit::time_type& time) {
    return QLocale::system()
        .toString(QDate(time.year, time.month, time.day), QLocale::ShortFormat)
        .toStdString();
  };
  format.shortTime = [](const SwToolkit::time_type& time) {
    return QLocale::system()
        .toString(QTime(time.hour, time.minute, time.second), QLocale::ShortFormat)
        .toStdString();
  };
  return format;
}

std::string StartText(const SwToolkit::time_type& start) {
  static const RegionalDateTime format = SystemDateTimeFormat();
  return TrackName(start, format);
}

}  // namespace Halvo::Outdoor
