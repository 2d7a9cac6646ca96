// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/GpxRoute.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include <QByteArray>
#include <QXmlStreamReader>

namespace Halvo::Cli {
namespace {

using Path = std::vector<std::string>;

// Deeper nesting than this is no route file.
constexpr std::size_t kMaximumDepth = 256;

// XML Schema's decimal, as GPX writes degrees: an optional sign, digits, an optional
// fraction; no exponent, no blanks, no "nan".
std::optional<double> Decimal(std::string_view text) {
  // Checks the characters before converting, so forms that from_chars would take but the schema
  // does not, such as "1e5", "inf" or "nan", are refused. "12." and ".5" pass, because only one of
  // the two parts may be empty. "-" alone fails, because both parts are empty.
  std::string_view digits = text;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    digits.remove_prefix(1);
  }
  const std::size_t point = digits.find('.');
  const std::string_view whole = digits.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : digits.substr(point + 1);
  const auto allDigits = [](std::string_view part) {
    return part.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (whole.size() + fraction.size() == 0 || !allDigits(whole) || !allDigits(fraction)) {
    return std::nullopt;
  }
  // text cannot be empty here, because the digit check above failed on "". from_chars does not
  // accept a leading '+', so it is stripped first.
  const std::string_view number = text[0] == '+' ? text.substr(1) : text;
  double value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error != std::errc() || end != number.data() + number.size()) {
    return std::nullopt;
  }
  return value;
}

// Runs of blanks and line ends become one space; none at either end.
std::string Collapsed(std::string_view text) {
  // operator>> splits on any run of blanks, tabs or line ends, so "  Lake\n  loop " becomes "Lake
  // loop" and an all-blank text becomes "".
  std::istringstream words{std::string(text)};
  std::string collapsed;
  for (std::string word; words >> word;) {
    collapsed += (collapsed.empty() ? "" : " ") + word;
  }
  return collapsed;
}

// Walks the document once with Qt's stream reader. Elements are matched by their local name, so
// that a GPX 1.0 or 1.1 namespace, a prefix or none read alike.
class RouteBuilder {
 public:
  // Stops at the first token that fails and returns that failure. Malformed XML shows up only
  // through hasError after the loop.
  GpxParse Build(QXmlStreamReader& reader) {
    while (!reader.atEnd()) {
      if (!Token(reader)) {
        return failure_;
      }
    }
    if (reader.hasError()) {
      // Qt gives PrematureEndOfDocumentError both for empty input and for input holding only a
      // prolog or comments; either case is reported as "no root element".
      const bool empty =
          !rootSeen_ && reader.error() == QXmlStreamReader::PrematureEndOfDocumentError;
      Fail(Line(reader), empty ? "no root element" : reader.errorString().toStdString());
      return failure_;
    }
    return Finish();
  }

 private:
  bool Token(QXmlStreamReader& reader) {
    switch (reader.readNext()) {
      case QXmlStreamReader::StartElement:
        return Start(reader);
      case QXmlStreamReader::EndElement:
        End();
        return true;
      case QXmlStreamReader::Characters:
        // Text is collected only while a <name> is open and is ignored elsewhere. It is appended
        // because the reader may hand over one text in several Characters tokens.
        if (name_ != nullptr) {
          nameText_ += reader.text().toString().toStdString();
        }
        return true;
      case QXmlStreamReader::DTD:
        // Entities declared in the file could expand a few bytes into gigabytes.
        return Fail(Line(reader), "document type declarations are not accepted");
      // An entity the reader did not resolve into text itself is refused rather than dropped.
      case QXmlStreamReader::EntityReference:
        return Fail(Line(reader),
                    "unknown entity &" + reader.name().toString().toStdString() + ";");
      default:
        return true;
    }
  }

  static int Line(const QXmlStreamReader& reader) { return static_cast<int>(reader.lineNumber()); }

  bool Start(const QXmlStreamReader& reader) {
    const std::string name = reader.name().toString().toStdString();
    // The element is pushed before any check, so the depth test counts the new element and End's
    // pop matches each push.
    path_.push_back(name);
    rootSeen_ = true;
    if (path_.size() > kMaximumDepth) {
      return Fail(Line(reader), "elements nested deeper than " + std::to_string(kMaximumDepth));
    }
    if (path_.size() == 1 && name != "gpx") {
      return Fail(Line(reader), "not a GPX file: the root element is <" + name + ">");
    }
    // A <name> may hold only text. Refusing a child here also means the next end element is the
    // name's own (see End).
    if (name_ != nullptr) {
      return Fail(Line(reader), "<" + name + "> inside <name>");
    }
    // The paths are matched exactly, so only <rte> directly under <gpx> counts. Waypoints, tracks
    // and deeper <rte> elements are ignored.
    if (path_ == Path{"gpx", "rte"}) {
      return OpenRoute(Line(reader));
    }
    if (path_ == Path{"gpx", "rte", "rtept"}) {
      return AddPoint(reader);
    }
    if (path_ == Path{"gpx", "rte", "name"}) {
      return OpenName(route_.name, routeNamed_, "<rte>", Line(reader));
    }
    // back() exists because the enclosing <rtept> either pushed a point or failed.
    if (path_ == Path{"gpx", "rte", "rtept", "name"}) {
      return OpenName(route_.points.back().name, pointNamed_, "<rtept>", Line(reader));
    }
    return true;
  }

  // name_ is set only while a childless <name> is open, so this end closes it and stores the
  // collapsed text.
  void End() {
    if (name_ != nullptr) {
      *name_ = Collapsed(nameText_);
      name_ = nullptr;
    }
    path_.pop_back();
  }

  bool OpenRoute(int line) {
    // Reader line numbers start at 1, so 0 here always means that no route has been seen.
    if (routeLine_ != 0) {
      return Fail(line, "a second <rte>: the file must hold one route");
    }
    routeLine_ = line;
    return true;
  }

  // pointNamed_ is reset for each new point in AddPoint; routeNamed_ never is, because there is
  // one route.
  bool OpenName(std::string& target, bool& named, const char* owner, int line) {
    if (named) {
      return Fail(line, std::string("a second <name> in ") + owner);
    }
    named = true;
    name_ = &target;
    nameText_.clear();
    return true;
  }

  bool AddPoint(const QXmlStreamReader& reader) {
    const QXmlStreamAttributes attributes = reader.attributes();
    const bool latitudeGiven = attributes.hasAttribute(QStringLiteral("lat"));
    const bool longitudeGiven = attributes.hasAttribute(QStringLiteral("lon"));
    const std::optional<double> latitude =
        Decimal(attributes.value(QStringLiteral("lat")).toString().toStdString());
    const std::optional<double> longitude =
        Decimal(attributes.value(QStringLiteral("lon")).toString().toStdString());
    const int line = Line(reader);
    // An absent attribute gets its own message. One that is present but malformed, such as
    // lat="12,5", fails Decimal and gets the range message.
    if (!latitudeGiven || !longitudeGiven) {
      return Fail(line, "<rtept> needs both lat and lon");
    }
    if (!latitude || *latitude < -90 || *latitude > 90) {
      return Fail(line, "lat must be decimal degrees from -90 to 90");
    }
    if (!longitude || *longitude < -180 || *longitude > 180) {
      return Fail(line, "lon must be decimal degrees from -180 to 180");
    }
    // The name starts empty and is filled through name_. No <rtept> can start while a name is
    // open, so push_back never moves a name that name_ points to.
    route_.points.push_back({{}, *latitude, *longitude});
    pointNamed_ = false;
    return true;
  }

  GpxParse Finish() {
    if (routeLine_ == 0) {
      Fail(0, "no <rte> route in the file");
    } else if (route_.points.empty()) {
      Fail(routeLine_, "the route has no <rtept> points");
    } else {
      return {route_, {}, 0};
    }
    return failure_;
  }

  // Returns false so that callers can end their own step with "return Fail(...)".
  bool Fail(int line, std::string error) {
    failure_ = {std::nullopt, std::move(error), line};
    return false;
  }

  Path path_;
  bool rootSeen_ = false;
  GpxRoute route_;
  int routeLine_ = 0;  // where <rte> begins; 0 before it
  bool routeNamed_ = false;
  bool pointNamed_ = false;
  std::string* name_ = nullptr;  // the name being read
  std::string nameText_;
  GpxParse failure_;
};

// Up to one byte more than a route file may have, so that a larger one is told apart.
bool ReadBounded(std::istream& in, std::string& text) {
  char chunk[65536];
  // Reading stops as soon as text passes the limit, so a huge input is never read whole; the last
  // chunk can overshoot by up to 65536 bytes. A short final read sets eof and fail but still
  // appends its gcount bytes; only bad() means a real read error.
  while (text.size() <= kMaximumGpxBytes && in.read(chunk, sizeof chunk).gcount() > 0) {
    text.append(chunk, static_cast<std::size_t>(in.gcount()));
  }
  return !in.bad();
}

}  // namespace

GpxParse ParseGpxRoute(std::string_view document) {
  // fromRawData does not copy, so the document must outlive the reader, which it does within this
  // call.
  QXmlStreamReader reader(
      QByteArray::fromRawData(document.data(), static_cast<qsizetype>(document.size())));
  return RouteBuilder().Build(reader);
}

GpxParse ReadGpxRoute(const std::filesystem::path& file) {
  // "-" reads standard input, as in "routes put -".
  const bool standardInput = file == "-";
  const std::string label = standardInput ? "standard input" : file.string();
  std::string text;
  std::ifstream stream;
  if (!standardInput) {
    stream.open(file, std::ios::binary);
  }
  std::istream& in = standardInput ? std::cin : stream;
  if ((!standardInput && !stream.is_open()) || !ReadBounded(in, text)) {
    return {std::nullopt, "cannot read " + label + ": " + std::strerror(errno), 0};
  }
  if (text.size() > kMaximumGpxBytes) {
    // The limit is shown in whole MiB by shifting right 20 bits; a limit of 1048576 bytes would
    // read "over 1 MiB".
    return {std::nullopt,
            label + ": too large for a route file (over " + std::to_string(kMaximumGpxBytes >> 20) +
                " MiB)",
            0};
  }
  GpxParse parse = ParseGpxRoute(text);
  if (!parse.route) {
    // Gives messages such as "route.gpx:12: lat must be …", or "route.gpx: no <rte> route in the
    // file" when the line is 0.
    parse.error =
        label + (parse.line > 0 ? ":" + std::to_string(parse.line) : "") + ": " + parse.error;
  }
  return parse;
}

}  // namespace Halvo::Cli
