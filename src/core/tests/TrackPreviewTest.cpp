// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/preview/TrackPreview.h"

namespace {

using Halvo::Outdoor::GeoPosition;
using Halvo::Outdoor::TrackPreview;

int BlackPixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      count += image.pixelColor(x, y) == Qt::black ? 1 : 0;
    }
  }
  return count;
}

TEST(TrackPreviewTest, OneSampleIsOneBlackDotAtTheCentre) {
  const QImage image = TrackPreview::Draw({{47.0, 8.0}});
  ASSERT_EQ(image.size(), QSize(37, 33));
  EXPECT_EQ(BlackPixels(image), 1);
  EXPECT_EQ(image.pixelColor(18, 16), Qt::black);
}

TEST(TrackPreviewTest, NorthSouthTrackIsScaledByItsHeightAndCentred) {
  // 1 km due south: a vertical line over the whole height, in the middle column.
  const QImage image = TrackPreview::Draw({{47.0, 8.0}, {46.995, 8.0}, {46.991, 8.0}});
  int topmost = 99, bottommost = -1;
  for (int y = 0; y < 33; ++y) {
    for (int x = 0; x < 37; ++x) {
      if (image.pixelColor(x, y) == Qt::black) {
        EXPECT_EQ(x, 18) << "y " << y;
        topmost = std::min(topmost, y);
        bottommost = std::max(bottommost, y);
      }
    }
  }
  EXPECT_LE(topmost, 1);
  EXPECT_GE(bottommost, 31);
}

TEST(TrackPreviewTest, BottomLeftPixelIsAlwaysWhite) {
  // A track whose outline runs through the bottom-left corner (south-west leg).
  const QImage image = TrackPreview::Draw({{47.0, 8.0}, {46.99, 7.99}, {47.0, 7.99}, {46.99, 8.0}});
  EXPECT_GT(BlackPixels(image), 10);
  EXPECT_EQ(image.pixelColor(0, 32), Qt::white);
}

TEST(TrackPreviewTest, SavedBitmapIsReadableByAnotherProgram) {
  const std::string path = ::testing::TempDir() + "preview-" + std::to_string(::getpid()) + ".bmp";
  ASSERT_TRUE(TrackPreview::Save({{47.0, 8.0}, {47.01, 8.02}}, path));
  const std::string command = "identify -format '%m %w %h' " + path + " > " + path + ".txt";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(path + ".txt");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "BMP3 37 33");  // a Windows 3 bitmap
  std::filesystem::remove(path);
  std::filesystem::remove(path + ".txt");
  EXPECT_FALSE(TrackPreview::Save({{47.0, 8.0}}, "/nonexistent-folder/x.bmp"));
  EXPECT_EQ(TrackPreview::PathFor("/a/DEVICE1/240101120000.dat"), "/a/DEVICE1/240101120000.bmp");
}

// The preview lies in the user's log folder under a name the program does not control: a named
// pipe or a folder there holds neither the save nor the list's display (a test that blocks
// here fails by its time-out); a linked file is written where the link leads.
TEST(TrackPreviewTest, ANameThatIsNoRegularFileIsLeftAlone) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / ("previews-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "folder.bmp");
  ASSERT_EQ(::mkfifo((dir / "pipe.bmp").c_str(), 0600), 0);
  for (const char* name : {"pipe.bmp", "folder.bmp"}) {
    EXPECT_FALSE(TrackPreview::Save({{47.0, 8.0}}, (dir / name).string())) << name;
    EXPECT_TRUE(TrackPreview::Load((dir / name).string()).isNull()) << name;
  }
  EXPECT_TRUE(fs::is_fifo(dir / "pipe.bmp"));

  fs::create_symlink("real.bmp", dir / "link.bmp");
  ASSERT_TRUE(TrackPreview::Save({{47.0, 8.0}}, (dir / "link.bmp").string()));
  EXPECT_TRUE(fs::is_symlink(dir / "link.bmp"));
  EXPECT_EQ(TrackPreview::Load((dir / "real.bmp").string()).size(), QSize(37, 33));
  std::ofstream(dir / "big.bmp") << std::string(TrackPreview::kMaximumFileBytes + 1, 'B');
  EXPECT_TRUE(TrackPreview::Load((dir / "big.bmp").string()).isNull());
  fs::remove_all(dir);
}

}  // namespace
