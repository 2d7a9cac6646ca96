// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/KmlWriter.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>

#include "platform/ReplacingFile.h"
#include "storage/DateTime.h"
#include "storage/OutdoorLog.h"

namespace Halvo::Outdoor {

namespace {

constexpr const char* kEol = "\r\n";

// Copies the fields with the offsets std::tm expects (years since 1900, months from 0). Weekday
// and day of year are added only for a valid date and stay 0 otherwise; 2024-06-15 gives tm_year
// 124, tm_mon 5, tm_wday 6 (Saturday) and tm_yday 166.
std::tm ToTm(const SwToolkit::time_type& time) {
  using namespace std::chrono;
  std::tm tm{};
  tm.tm_year = time.year - 1900;
  tm.tm_mon = time.month - 1;
  tm.tm_mday = time.day;
  tm.tm_hour = time.hour;
  tm.tm_min = time.minute;
  tm.tm_sec = time.second;
  const year_month_day date{year(time.year), month(static_cast<unsigned>(time.month)),
                            day(static_cast<unsigned>(time.day))};
  if (date.ok()) {
    const sys_days days{date};
    tm.tm_wday = static_cast<int>(weekday(days).c_encoding());
    tm.tm_yday =
        (days - sys_days{year_month_day{date.year(), January, std::chrono::day(1)}}).count();
  }
  return tm;
}

// The pattern pointer is captured, not copied, so it must outlive the returned function. strftime
// returns 0 when the text would not fit in 128 bytes, and the result is then empty.
RegionalDateTime::Format StrftimeFormat(const char* pattern) {
  return [pattern](const SwToolkit::time_type& time) {
    const std::tm tm = ToTm(time);
    char text[128];
    const std::size_t length = std::strftime(text, sizeof text, pattern, &tm);
    return std::string(text, length);
  };
}

void AppendFixed6(std::string& out, double value) {
  char text[400];  // enough for any double with six decimals
  // to_chars keeps '.' as the separator in every locale, unlike printf under a locale with a
  // decimal comma.
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
  out.append(text, result.ptr);
}

// NaN gives 0. Other values, infinities included, are clamped to the int range before truncating
// toward zero, so -3.7 gives -3 and 1e12 gives the int maximum.
int WholeMetres(double altitude) {
  if (std::isnan(altitude)) {
    return 0;
  }
  constexpr double kLowest = std::numeric_limits<int>::min();
  constexpr double kHighest = std::numeric_limits<int>::max();
  return static_cast<int>(std::trunc(std::clamp(altitude, kLowest, kHighest)));
}

// The name goes into XML text, so the markup characters are escaped.
std::string XmlText(const std::string& text) {
  std::string out;
  // Quotes are passed through unchanged, since the text goes only into element content.
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

}  // namespace

RegionalDateTime RegionalDateTime::CurrentLocale() {
  return {StrftimeFormat("%x"), StrftimeFormat("%H:%M")};
}

std::string TrackName(const SwToolkit::time_type& start, const RegionalDateTime& format) {
  // The start goes through the storage date-time value and back before formatting, so both formats
  // see the converted time.
  const SwToolkit::time_type time = Storage::ToTimeType(Storage::ToDateTimeValue(start));
  return format.shortDate(time) + " " + format.shortTime(time);
}

std::string KmlCoordinates(const OutdoorSampleData& sample) {
  std::string text;
  // KML lists longitude before latitude.
  AppendFixed6(text, sample.longitude);
  text.push_back(',');
  AppendFixed6(text, sample.latitude);
  text.push_back(',');
  text += std::to_string(WholeMetres(sample.altitude));
  return text;
}

std::string KmlDocument(const std::string& trackName,
                        const std::vector<OutdoorSampleData>& samples) {
  std::string kml;
  // The reserve is only a size estimate; the string grows past it as needed.
  kml.reserve(512 + samples.size() * 40);
  for (const char* line : {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                           "<kml xmlns=\"http://earth.google.com/kml/2.0\">", "  <Placemark>"}) {
    kml.append(line).append(kEol);
  }
  kml.append("  <name>").append(XmlText(trackName)).append("</name>").append(kEol);
  for (const char* line : {"    <Style>", "      <LineStyle>", "        <color>ff0000ff</color>",
                           "        <width>2</width>", "      </LineStyle>", "      <PolyStyle>",
                           "        <color>7f00ff00</color>", "      </PolyStyle>", "    </Style>",
                           "    <LineString>", "      <coordinates>"}) {
    kml.append(line).append(kEol);
  }
  for (const OutdoorSampleData& sample : samples) {
    kml.append("        ").append(KmlCoordinates(sample)).append(kEol);
  }
  for (const char* line :
       {"      </coordinates>", "    </LineString>", "  </Placemark>", "</kml>"}) {
    kml.append(line).append(kEol);
  }
  return kml;
}

std::filesystem::path KmlPathFor(const std::filesystem::path& containerFile) {
  std::filesystem::path kml = containerFile;
  return kml.replace_extension(".kml");
}

std::string UnexportableReason(OutdoorLog& log, const std::filesystem::path& container) {
  const std::string problem = log.TrackProblem();
  // An empty problem is returned as is, meaning the log can be exported.
  return problem.empty() ? problem
                         : "the log file " + container.string() + " is damaged (" + problem + ")";
}

bool WriteFileReplacing(const std::filesystem::path& path, const std::string& text,
                        std::string* error) {
  return Platform::ReplaceFileContent(path, text, std::nullopt, error);
}

}  // namespace Halvo::Outdoor
