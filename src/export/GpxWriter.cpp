#include "export/GpxWriter.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamWriter>
#include <charconv>
#include <cmath>

#include "storage/OutdoorLog.h"

namespace Halvo::Outdoor {
namespace {

// The unit measures positions in 1e-7 degree: seven decimals keep them whole.
constexpr int kDecimals = 7;

QString Fixed(double value, int decimals) {
  char text[400];  // enough for any double in fixed notation
  const auto result =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  return QString::fromLatin1(text, static_cast<qsizetype>(result.ptr - text));
}

bool OnEarth(const OutdoorSampleData& sample) {
  return std::isfinite(sample.latitude) && std::isfinite(sample.longitude) &&
         std::fabs(sample.latitude) <= 90 && std::fabs(sample.longitude) <= 180;
}

void WritePoint(QXmlStreamWriter& xml, const OutdoorSampleData& sample) {
  xml.writeStartElement(QStringLiteral("trkpt"));
  xml.writeAttribute(QStringLiteral("lat"), Fixed(sample.latitude, kDecimals));
  xml.writeAttribute(QStringLiteral("lon"), Fixed(sample.longitude, kDecimals));
  if (std::isfinite(sample.altitude)) {
    xml.writeTextElement(QStringLiteral("ele"), Fixed(sample.altitude, 1));
  }
  xml.writeEndElement();
}

}  // namespace

std::string GpxDocument(const std::string& trackName,
                        const std::vector<OutdoorSampleData>& samples) {
  QByteArray bytes;
  bytes.reserve(static_cast<qsizetype>(512 + samples.size() * 72));
  QXmlStreamWriter xml(&bytes);
  xml.setAutoFormatting(true);
  xml.setAutoFormattingIndent(2);
  xml.writeStartDocument();
  xml.writeDefaultNamespace(QStringLiteral("http://www.topografix.com/GPX/1/1"));
  xml.writeStartElement(QStringLiteral("gpx"));
  xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.1"));
  xml.writeAttribute(QStringLiteral("creator"), QStringLiteral("Trailmill"));
  xml.writeStartElement(QStringLiteral("trk"));
  xml.writeTextElement(QStringLiteral("name"), QString::fromStdString(trackName));
  xml.writeStartElement(QStringLiteral("trkseg"));
  for (const OutdoorSampleData& sample : samples) {
    if (OnEarth(sample)) {
      WritePoint(xml, sample);
    }
  }
  xml.writeEndDocument();  // closes every open element
  return bytes.toStdString();
}

std::filesystem::path GpxPathFor(const std::filesystem::path& containerFile) {
  std::filesystem::path gpx = containerFile;
  return gpx.replace_extension(".gpx");
}

bool WriteGpxFile(OutdoorLog& log, const std::filesystem::path& path,
                  const RegionalDateTime& format, std::string* error) {
  if (const std::string reason = UnexportableReason(log, log.FilePath()); !reason.empty()) {
    if (error != nullptr) {
      *error = reason;
    }
    return false;
  }
  const std::string name = TrackName(log.StartTime().Get(), format);
  return WriteFileReplacing(path, GpxDocument(name, log.Samples().Get()), error);
}

}  // namespace Halvo::Outdoor
