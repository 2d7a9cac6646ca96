#pragma once

#include <QImage>
#include <string>
#include <vector>

namespace Halvo::Outdoor {

struct GeoPosition {
  double latitude;   // degrees
  double longitude;  // degrees
};

// The small outline of a track shown beside the log list: the track's shape, scaled to its
// own extent and centred, in black on white.
class TrackPreview {
 public:
  static constexpr int kWidth = 37;
  static constexpr int kHeight = 33;

  static QImage Draw(const std::vector<GeoPosition>& track);
  // Draws and writes the image as a Windows bitmap; false when the file could not be written.
  static bool Save(const std::vector<GeoPosition>& track, const std::string& bmpPath);
  // The preview file of a stored log: its container path with ".bmp" for the extension.
  static std::string PathFor(const std::string& logFileName);
};

}  // namespace Halvo::Outdoor
