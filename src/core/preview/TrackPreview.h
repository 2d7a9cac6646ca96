// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <cstddef>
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
  // Far more than a preview's bitmap takes (about 5 KB): a bound for a file that is another.
  static constexpr std::size_t kMaximumFileBytes = 1u << 20;

  // Draws and writes the image as a Windows bitmap, replacing the file in one step; false when
  // the file could not be written, or the name is no regular file.
  static bool Save(const std::vector<GeoPosition>& track, const std::string& bmpPath);
  // The image of a preview file; a null image when there is none, the name is no regular file,
  // or the file is too large or no bitmap.
  static QImage Load(const std::string& bmpPath);
  // The preview file of a stored log: its container path with ".bmp" for the extension.
  static std::string PathFor(const std::string& logFileName);
};

}  // namespace Halvo::Outdoor
