// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/GpxWriter.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamWriter>
#include <charconv>
#include <cmath>

#include "storage/OutdoorLog.h"
#include "storage/UtcTime.h"

namespace Halvo::Outdoor {
namespace {

// The unit measures positions in 1e-7 degree: seven decimals keep them whole.
constexpr int kDecimals = 7;

// std::to_chars writes fixed-point text that does not depend on the locale and always uses '.'.
// The result is exactly the characters up to result.ptr, so 47.3685528 with seven decimals reads
// "47.3685528".
QString Fixed(double value, int decimals) {
  char text[400];  // enough for any double in fixed notation
  const auto result =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  return QString::fromLatin1(text, static_cast<qsizetype>(result.ptr - text));
}

// Rejects NaN, infinities, any latitude beyond ±90 and any longitude beyond ±180; exactly 90 or
// 180 passes.
bool OnEarth(const OutdoorSampleData& sample) {
  return std::isfinite(sample.latitude) && std::isfinite(sample.longitude) &&
         std::fabs(sample.latitude) <= 90 && std::fabs(sample.longitude) <= 180;
}

void WriteTime(QXmlStreamWriter& xml, std::int64_t utcSeconds) {
  const std::string text = Storage::IsoUtcText(utcSeconds);
  // IsoUtcText gives an empty text for a time it cannot convert, and then the element is left out
  // rather than written empty.
  if (!text.empty()) {
    xml.writeTextElement(QStringLiteral("time"), QString::fromStdString(text));
  }
}

void WritePoint(QXmlStreamWriter& xml, const OutdoorSampleData& sample, const SampleTime* time) {
  xml.writeStartElement(QStringLiteral("trkpt"));
  xml.writeAttribute(QStringLiteral("lat"), Fixed(sample.latitude, kDecimals));
  xml.writeAttribute(QStringLiteral("lon"), Fixed(sample.longitude, kDecimals));
  // Elevation is written with one decimal and only when finite, so 400.0 reads "400.0" and a NaN
  // altitude leaves no <ele>.
  if (std::isfinite(sample.altitude)) {
    xml.writeTextElement(QStringLiteral("ele"), Fixed(sample.altitude, 1));
  }
  if (time != nullptr && time->HasTime()) {
    WriteTime(xml, time->utcSeconds);
  }
  xml.writeEndElement();
}

}  // namespace

std::string GpxDocument(const std::string& trackName, const std::vector<OutdoorSampleData>& samples,
                        const std::vector<SampleTime>* times,
                        std::optional<std::int64_t> startUtc) {
  // Times whose count differs from the samples are dropped as a whole, which also keeps the index
  // i into them below in range.
  if (times != nullptr && times->size() != samples.size()) {
    times = nullptr;
  }
  QByteArray bytes;
  bytes.reserve(static_cast<qsizetype>(512 + samples.size() * 72));
  QXmlStreamWriter xml(&bytes);
  // Two-space indentation puts <time> on its own line inside <metadata>, four spaces in, which the
  // read-back test matches.
  xml.setAutoFormatting(true);
  xml.setAutoFormattingIndent(2);
  xml.writeStartDocument();
  xml.writeDefaultNamespace(QStringLiteral("http://www.topografix.com/GPX/1/1"));
  xml.writeStartElement(QStringLiteral("gpx"));
  xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.1"));
  xml.writeAttribute(QStringLiteral("creator"), QStringLiteral("Trailmill"));
  if (startUtc) {
    xml.writeStartElement(QStringLiteral("metadata"));
    WriteTime(xml, *startUtc);
    xml.writeEndElement();
  }
  xml.writeStartElement(QStringLiteral("trk"));
  xml.writeTextElement(QStringLiteral("name"), QString::fromStdString(trackName));
  xml.writeStartElement(QStringLiteral("trkseg"));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const SampleTime* time = times != nullptr ? &(*times)[i] : nullptr;
    // A repeat can only be recognised from its time, so without times every point on earth is
    // written.
    if (OnEarth(samples[i]) && (time == nullptr || !time->IsRepeat())) {
      WritePoint(xml, samples[i], time);
    }
  }
  xml.writeEndDocument();  // closes every open element
  return bytes.toStdString();
}

std::optional<std::int64_t> LogStartUtc(OutdoorLog& log) {
  if (!log.HasSampleTimes()) {
    return std::nullopt;
  }
  // UtcSecondsOf yields an optional, so a start time that does not convert also gives none.
  return Storage::UtcSecondsOf(log.StartTimeUtc().Get());
}

std::filesystem::path GpxPathFor(const std::filesystem::path& containerFile) {
  std::filesystem::path gpx = containerFile;
  // A path without an extension gets ".gpx" appended.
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
  // The times are copied into a local, so the pointer handed to GpxDocument stays valid for the
  // whole call.
  const std::vector<SampleTime> times = log.SampleTimes().Get();
  return WriteFileReplacing(path, GpxDocument(name, log.Samples().Get(), &times, LogStartUtc(log)),
                            error);
}

}  // namespace Halvo::Outdoor
