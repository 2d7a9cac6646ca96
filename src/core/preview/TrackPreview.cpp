// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/preview/TrackPreview.h"

#include <GeographicLib/Geodesic.hpp>
#include <QBuffer>
#include <QByteArray>
#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/RegularFile.h"
#include "platform/ReplacingFile.h"
#include "toolkit/Diagnostics.h"

namespace Halvo::Outdoor {
namespace {

struct PlanePoint {
  double x;
  double y;
};

struct Box {
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  // Grows the box to take in the point; since the box starts at all zeros, it always includes the
  // first position, which sits at the origin.
  void Widen(const PlanePoint& p) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
};

// Offsets of every position from the first one, screen y growing downwards.
std::vector<PlanePoint> ToPlane(const std::vector<GeoPosition>& track, Box& box) {
  // The first position is the origin, so even an empty or one-point track yields one point to
  // draw.
  std::vector<PlanePoint> points{{0.0, 0.0}};
  const GeographicLib::Geodesic& earth = GeographicLib::Geodesic::WGS84();
  for (std::size_t i = 1; i < track.size(); ++i) {
    double distance = 0, bearing = 0, backBearing = 0;
    earth.Inverse(track[0].latitude, track[0].longitude, track[i].latitude, track[i].longitude,
                  distance, bearing, backBearing);
    // The azimuth comes back in -180..180; adding 360 turns, say, -90 into 270.
    if (bearing < 0) {
      bearing += 360.0;  // clockwise from north, as the exact-angle rules below expect
    }
    constexpr double kDegree = 3.14159265358979323846 / 180.0;
    // At exactly 90 or 270 degrees the cosine in floating point is a tiny non-zero number rather
    // than zero, so the offset is forced to zero to keep due east or west on one pixel row.
    const double dy =
        (bearing == 90.0 || bearing == 270.0) ? 0.0 : distance * std::cos(bearing * kDegree);
    const double dx =
        (bearing == 0.0 || bearing == 180.0) ? 0.0 : distance * std::sin(bearing * kDegree);
    points.push_back({dx, -dy});
    box.Widen(points.back());
  }
  return points;
}

double ScaleFor(const Box& box) {
  const double spanX = box.maxX - box.minX;
  const double spanY = box.maxY - box.minY;
  // Scales by the axis that overruns the image more; e.g. spans of 1000 by 500 give 963 against
  // 467, so the scale is 37 / 1000. A track with no extent at all keeps scale 1.
  if (spanX - TrackPreview::kWidth > spanY - TrackPreview::kHeight && spanX != 0) {
    return TrackPreview::kWidth / spanX;
  }
  if (spanY != 0) {
    return TrackPreview::kHeight / spanY;
  }
  return 1.0;
}

// Pixels of the points, centred in the image.
QPolygon ToPixels(const std::vector<PlanePoint>& points, const Box& box, double scale) {
  const double minX = box.minX * scale, maxX = box.maxX * scale;
  const double minY = box.minY * scale, maxY = box.maxY * scale;
  const double w = TrackPreview::kWidth, h = TrackPreview::kHeight;
  QPolygon pixels;
  for (const PlanePoint& p : points) {
    // Maps minX to (w - span) / 2 and maxX to (w + span) / 2; a 20-pixel span in 37 runs from 8.5
    // to 28.5, cut to 8 and 28 by the cast.
    const double px = p.x * scale - (maxX - w) - (w - (maxX - minX)) / 2;
    const double py = p.y * scale - (maxY - h) - (h - (maxY - minY)) / 2;
    pixels << QPoint(static_cast<int>(px), static_cast<int>(py));
  }
  return pixels;
}

}  // namespace

QImage TrackPreview::Draw(const std::vector<GeoPosition>& track) {
  Box box;
  const std::vector<PlanePoint> points = ToPlane(track, box);
  const QPolygon pixels = ToPixels(points, box, ScaleFor(box));

  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, 1));
    // A polyline through one point draws nothing, so a lone point is drawn on its own.
    if (pixels.size() == 1) {
      painter.drawPoint(pixels.front());
    } else {
      painter.drawPolyline(pixels);
    }
  }
  // The image control takes the bottom-left pixel's colour as transparent.
  image.setPixel(0, kHeight - 1, qRgb(255, 255, 255));
  return image;
}

bool TrackPreview::Save(const std::vector<GeoPosition>& track, const std::string& bmpPath) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  // The bitmap is encoded in memory first, so a failed draw or encoding leaves any existing file
  // as it was.
  if (!buffer.open(QIODevice::WriteOnly) || !Draw(track).save(&buffer, "BMP")) {
    return false;
  }
  // The name lies in the user's log folder: whatever else is there under it (a named pipe
  // would hold the save) is left alone, and a linked file is written where it lies.
  Platform::FileFailure failure;
  const std::optional<std::filesystem::path> target =
      Platform::ReplaceableTarget(bmpPath, &failure);
  if (!target) {
    DebugTrace() << "Preview " << bmpPath << " not written: " << failure.Text();
    return false;
  }
  return Platform::ReplaceFileContent(
      *target, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

QImage TrackPreview::Load(const std::string& bmpPath) {
  // The size bound keeps a large file under that name from being read whole; missing or
  // undecodable data leaves the image null.
  const std::optional<std::string> bytes = Platform::ReadRegularFile(bmpPath, kMaximumFileBytes);
  QImage image;
  if (bytes) {
    image.loadFromData(reinterpret_cast<const uchar*>(bytes->data()),
                       static_cast<int>(bytes->size()), "BMP");
  }
  return image;
}

std::string TrackPreview::PathFor(const std::string& logFileName) {
  // Only the last extension is replaced, and a name without one gets ".bmp" appended.
  return std::filesystem::path(logFileName).replace_extension(".bmp").string();
}

}  // namespace Halvo::Outdoor
