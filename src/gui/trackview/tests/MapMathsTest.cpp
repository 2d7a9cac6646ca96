// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "gui/trackview/MapScale.h"
#include "gui/trackview/MapViewport.h"
#include "gui/trackview/TileSet.h"
#include "gui/trackview/WebMercator.h"

namespace Halvo::Outdoor::TrackView {
namespace {

// Tiles of known places, as the tile servers number them.
TEST(WebMercatorTest, KnownPlacesFallInTheirTiles) {
  struct Case {
    const char* place;
    GeoPoint position;
    int zoom;
    int x, y;
  };
  // The last five cases cover the edges. Latitudes beyond ±kMaxLatitude land in the first or last
  // row, and 190° wraps to 10° E. For example, 10° E at zoom 3 is (190 / 360) × 8 ≈ 4.2, so column
  // 4.
  const Case cases[] = {
      {"London", {51.5074, -0.1278}, 10, 511, 340},
      {"Zurich", {47.3769, 8.5417}, 13, 4290, 2868},
      {"Sydney", {-33.8688, 151.2093}, 12, 3768, 2457},
      {"New York", {40.7128, -74.0060}, 15, 9647, 12320},
      {"Tokyo", {35.6762, 139.6503}, 18, 232762, 103231},
      {"null island", {0, 0}, 1, 1, 1},
      {"whole world", {47.0, 8.0}, 0, 0, 0},
      {"south-east corner", {-85.0511, 179.9999}, 4, 15, 15},
      {"north-west corner", {85.0511, -180}, 4, 0, 0},
      {"beyond the north edge", {89.9, 10}, 3, 4, 0},
      {"beyond the south edge", {-90, 10}, 3, 4, 7},
      {"longitude past 180", {0.1, 190}, 2, 0, 1},
  };
  for (const Case& c : cases) {
    // The defaulted == compares zoom, x and y; the place name is printed on failure.
    EXPECT_EQ(TileAt(c.position, c.zoom), (TileIndex{c.zoom, c.x, c.y})) << c.place;
  }
}

TEST(WebMercatorTest, ProjectAndUnprojectAreInverse) {
  // Includes a point near the northern limit and the antimeridian, where rounding is largest.
  for (const GeoPoint p : {GeoPoint{47.3686, 8.5098}, GeoPoint{-33.8688, 151.2093},
                           GeoPoint{84.9, -179.5}, GeoPoint{0, 0}}) {
    const GeoPoint back = Unproject(Project(p));
    EXPECT_NEAR(back.latitude, p.latitude, 1e-9);
    EXPECT_NEAR(back.longitude, p.longitude, 1e-9);
  }
}

TEST(WebMercatorTest, GroundResolution) {
  // 156 543.03 m per pixel on the equator at zoom 0, halving with each level.
  EXPECT_NEAR(MetresPerPixel(0, 0), 156543.034, 0.001);
  // 156 543.034 / 2^10 = 152.874.
  EXPECT_NEAR(MetresPerPixel(0, 10), 152.874, 0.001);
  // cos 60° = 0.5, so a pixel covers half the ground it covers on the equator.
  EXPECT_NEAR(MetresPerPixel(60, 10), 152.874 / 2, 0.001);
}

TEST(MapViewportTest, ZoomAroundThePointerKeepsThePlaceUnderIt) {
  MapViewport view(800, 600);
  view.CentreOn(Project({47.37, 8.54}));
  view.SetZoom(12);
  const ScreenPoint pointer{620, 130};
  // The world point under the pointer is taken before zooming, so it can be mapped back
  // afterwards.
  const WorldPoint under = view.ToWorld(pointer);
  ASSERT_TRUE(view.ZoomAround(pointer, 1));
  EXPECT_EQ(view.Zoom(), 13);
  const ScreenPoint after = view.ToScreen(under);
  EXPECT_NEAR(after.x, pointer.x, 1e-6);
  EXPECT_NEAR(after.y, pointer.y, 1e-6);
  // At the deepest level a further step in changes nothing, so ZoomAround returns false.
  view.SetZoom(kMaxZoom);
  EXPECT_FALSE(view.ZoomAround(pointer, 1));
}

TEST(MapViewportTest, FitShowsTheWholeBoxAtTheDeepestLevel) {
  MapViewport view(800, 600);
  const WorldPoint nw = Project({47.40, 8.50});
  const WorldPoint se = Project({47.35, 8.60});
  // A margin of 20 leaves 760 × 560 pixels of room.
  view.Fit(nw, se, 20);
  for (const WorldPoint corner : {nw, se}) {
    const ScreenPoint s = view.ToScreen(corner);
    EXPECT_GE(s.x, 20 - 1e-6);
    EXPECT_LE(s.x, 780 + 1e-6);
    EXPECT_GE(s.y, 20 - 1e-6);
    EXPECT_LE(s.y, 580 + 1e-6);
  }
  // One level deeper does not fit any more.
  EXPECT_GT((se.x - nw.x) * WorldPixels(view.Zoom() + 1), 760);

  // Zero spans fit at every level, so Fit's search never steps down from kMaxZoom.
  view.Fit(nw, nw, 20);  // a single point: as deep as the tiles go
  EXPECT_EQ(view.Zoom(), kMaxZoom);
}

TEST(MapViewportTest, PanningStopsAtTheWorldsEdge) {
  MapViewport view(400, 300);
  view.SetZoom(2);
  // 1e6 pixels at scale 1024 is about 977 world units, far past the edge, so CentreOn clamps both
  // coordinates to 0.
  view.PanBy(1e6, 1e6);
  EXPECT_EQ(view.Centre().x, 0);
  EXPECT_EQ(view.Centre().y, 0);
}

// Every tile the view needs is asked for, and nothing beyond one ring around them.
TEST(TileSetTest, VisibleTilesAndOneRing) {
  MapViewport view(512, 256);
  view.SetZoom(10);
  // The view's corner exactly on a tile's corner: 2 × 1 tiles visible.
  view.CentreOn({(500 + 1.0) / 1024, (300 + 0.5) / 1024});
  const std::vector<TileIndex> visible = TilesAround(view, 10, 0);
  EXPECT_EQ(std::set<TileIndex>(visible.begin(), visible.end()),
            (std::set<TileIndex>{{10, 500, 300}, {10, 501, 300}}));
  const std::vector<TileIndex> ring = TilesAround(view, 10, 1);
  // With one ring: columns 499 … 502 (4) by rows 299 … 301 (3).
  EXPECT_EQ(ring.size(), 4u * 3u);
  for (const TileIndex& t : ring) {
    EXPECT_TRUE(t.x >= 499 && t.x <= 502 && t.y >= 299 && t.y <= 301) << t.x << "," << t.y;
  }
  // The middle first.
  EXPECT_TRUE(ring[0] == (TileIndex{10, 500, 300}) || ring[0] == (TileIndex{10, 501, 300}));
}

TEST(TileSetTest, ClippedToTheWorldAndDeeperOnHighDensityScreens) {
  MapViewport view(1000, 1000);
  view.SetZoom(1);
  view.CentreOn({0.5, 0.5});
  // The 1000-pixel view is wider than the 512-pixel world, so the ring is clipped away and only
  // the 2 × 2 tiles remain.
  EXPECT_EQ(TilesAround(view, 1, 1).size(), 4u);  // the whole world at zoom 1
  EXPECT_EQ(TileZoomFor(12, 1.0), 12);
  EXPECT_EQ(TileZoomFor(12, 2.0), 13);
  EXPECT_EQ(TileZoomFor(kMaxZoom, 2.0), kMaxZoom);
  // The zoom-2 tile (1, 1) starts at world (0.25, 0.25), which is (0.25 − 0.5) × 512 + 500 = 372
  // on the screen.
  const TileRect rect = PlaceTile(view, {2, 1, 1});
  EXPECT_DOUBLE_EQ(rect.size, 128);
  EXPECT_DOUBLE_EQ(rect.corner.x, 500 - 256 + 128);
}

TEST(MapScaleTest, ScaleBarIsARoundLengthThatFits) {
  struct Case {
    double metresPerPixel;
    double maxPixels;
    double metres;
    const char* label;
  };
  // Example: at 3 m per pixel, 120 pixels cover 360 m, and the largest round length within that is
  // 200 m. At 0.001 m per pixel, 0.12 m allows 0.1 m, which is labelled "< 1 m".
  const Case cases[] = {
      {1.0, 120, 100, "100 m"},   {10.0, 120, 1000, "1 km"}, {3.0, 120, 200, "200 m"},
      {40.0, 120, 2000, "2 km"},  {0.3, 120, 20, "20 m"},    {500.0, 120, 50000, "50 km"},
      {0.001, 120, 0.1, "< 1 m"},
  };
  for (const Case& c : cases) {
    const ScaleBar bar = ChooseScaleBar(c.metresPerPixel, c.maxPixels);
    EXPECT_DOUBLE_EQ(bar.metres, c.metres) << c.label;
    EXPECT_EQ(bar.label, c.label);
    EXPECT_LE(bar.pixels, c.maxPixels);
  }
  // With zero metres per pixel the bar has no length on the screen.
  EXPECT_EQ(ChooseScaleBar(0, 100).pixels, 0);
}

TEST(MapScaleTest, StepsForAxesAndGraticules) {
  // 1000 / 5 = 200 is already round; 1 / 4 = 0.25 rounds up to 0.5.
  EXPECT_DOUBLE_EQ(RoundStep(1000, 5), 200);
  EXPECT_DOUBLE_EQ(RoundStep(1, 4), 0.5);
  EXPECT_DOUBLE_EQ(DegreeStep(360, 6), 90);
  EXPECT_DOUBLE_EQ(DegreeStep(120, 6), 30);
  // Only the multiples inside the range are returned; −0.1 and 0.3 lie outside it.
  EXPECT_EQ(StepsBetween(-0.05, 0.25, 0.1), (std::vector<double>{0, 0.1, 0.2}));
  // A billion steps exceed the cap, so the result is empty instead of a huge vector.
  EXPECT_TRUE(StepsBetween(0, 1e9, 1).empty());  // never a runaway loop
  EXPECT_TRUE(StepsBetween(0, 1, 0).empty());
}

}  // namespace
}  // namespace Halvo::Outdoor::TrackView
