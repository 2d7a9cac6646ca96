// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "gui/trackview/ProfileReduction.h"
#include "gui/trackview/TrackSimplifier.h"

namespace Halvo::Outdoor::TrackView {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Distance from p to the segment a–b.
double SegmentDistance(ScreenPoint p, ScreenPoint a, ScreenPoint b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length = dx * dx + dy * dy;
  double t = length > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// A wiggly walk of `count` points around Zurich, a few metres a step.
std::vector<WorldPoint> Walk(std::size_t count) {
  std::mt19937 random(7);
  std::normal_distribution<double> step(0, 2e-5);
  std::vector<WorldPoint> points;
  double lat = 47.37, lon = 8.54;
  for (std::size_t i = 0; i < count; ++i) {
    lat += step(random) + 1e-6;
    lon += step(random) + 2e-6;
    points.push_back(Project({lat, lon}));
  }
  return points;
}

TEST(TrackSimplifierTest, DrawnLineStaysWithinTheToleranceAtEveryLevel) {
  const std::vector<WorldPoint> points = Walk(5000);
  TrackSimplifier simplifier(&points);
  MapViewport view(800, 600);
  view.CentreOn(points[2500]);
  for (const int zoom : {8, 13, 16, 19}) {
    view.SetZoom(zoom);
    const std::vector<std::uint32_t>& kept = simplifier.Indices(zoom);
    ASSERT_GE(kept.size(), 2u);
    EXPECT_EQ(kept.front(), 0u);
    EXPECT_EQ(kept.back(), points.size() - 1);
    // Every point left out lies within the tolerance of the segment drawn across it.
    std::size_t segment = 0;
    for (std::uint32_t i = 0; i < points.size(); ++i) {
      while (kept[segment + 1] < i) {
        ++segment;
      }
      const double off =
          SegmentDistance(view.ToScreen(points[i]), view.ToScreen(points[kept[segment]]),
                          view.ToScreen(points[kept[segment + 1]]));
      ASSERT_LE(off, TrackSimplifier::kTolerancePixels + 1e-6) << "zoom " << zoom << " point " << i;
    }
    EXPECT_EQ(&simplifier.Indices(zoom), &kept);  // worked out once
  }
  EXPECT_LT(simplifier.Indices(8).size(), 100u);  // a small drawing when zoomed out
}

TEST(TrackSimplifierTest, TracksOfOneAndTwoPoints) {
  for (const std::size_t count : {0u, 1u, 2u}) {
    const std::vector<WorldPoint> points(count, Project({47, 8}));
    TrackSimplifier simplifier(&points);
    EXPECT_EQ(simplifier.Indices(10).size(), count);
  }
}

TEST(TrackSimplifierTest, PointerFindsTheNearestPointWithinReach) {
  const std::vector<WorldPoint> points{{0.5, 0.5}, {0.5001, 0.5}, {0.5002, 0.5}};
  MapViewport view(400, 400);
  view.SetZoom(12);  // 0.0001 world units ≈ 105 pixels
  view.CentreOn(points[1]);
  const std::vector<std::uint32_t> all{0, 1, 2};
  const ScreenPoint near1 = view.ToScreen({0.50011, 0.50001});
  EXPECT_EQ(NearestOnScreen(view, points, all, view.ToScreen({0.50011, 0.5}), 20), 1u);
  EXPECT_EQ(NearestOnScreen(view, points, all, {near1.x, near1.y + 50}, 20), std::nullopt);
  EXPECT_EQ(NearestOnScreen(view, points, {0, 99}, near1, 200), 0u);  // bad index skipped
}

// A generated track of the unit's most points: every local peak and dip of the profile is
// still the highest or lowest value of its pixel column, at any width.
TEST(ProfileReductionTest, KeepsEveryLocalPeakOfALongTrack) {
  constexpr std::size_t kPoints = 65535;
  std::mt19937 random(11);
  std::uniform_real_distribution<double> noise(-3, 3);
  std::vector<double> distance(kPoints), altitude(kPoints);
  for (std::size_t i = 0; i < kPoints; ++i) {
    distance[i] = i * 3.1 + (i % 7 == 0 ? 0 : 0.5);
    altitude[i] = 500 + 200 * std::sin(i / 900.0) + noise(random);
  }
  altitude[40000] = 2000;  // a single spike, one point wide
  altitude[12345] = -50;   // and a single dip
  for (const int width : {97, 640, 1920}) {
    const auto columns =
        ReduceToColumns(distance, altitude, distance.front(), distance.back(), width);
    ASSERT_EQ(columns.size(), static_cast<std::size_t>(width));
    const double perColumn = width / (distance.back() - distance.front());
    for (std::size_t i = 1; i + 1 < kPoints; ++i) {
      const auto c =
          std::min<std::size_t>(static_cast<std::size_t>(distance[i] * perColumn), width - 1);
      if (altitude[i] > altitude[i - 1] && altitude[i] >= altitude[i + 1]) {
        ASSERT_GE(columns[c].max, altitude[i]) << "peak " << i << " width " << width;
      }
      if (altitude[i] < altitude[i - 1] && altitude[i] <= altitude[i + 1]) {
        ASSERT_LE(columns[c].min, altitude[i]) << "dip " << i << " width " << width;
      }
    }
    const ValueRange range = RangeOf(altitude);
    double top = -1e9, bottom = 1e9;
    for (const ProfileColumn& c : columns) {
      ASSERT_FALSE(c.empty);  // the points are denser than the columns
      top = std::max(top, c.max);
      bottom = std::min(bottom, c.min);
    }
    EXPECT_EQ(top, 2000);
    EXPECT_EQ(bottom, -50);
    EXPECT_EQ(range.max, 2000);
    EXPECT_EQ(range.min, -50);
  }
}

TEST(ProfileReductionTest, GapsMissingValuesAndOrderWithinAColumn) {
  const std::vector<double> x{0, 1, 2, 3, 9, 10};
  const std::vector<double> y{5, kNaN, 7, 1, 4, 6};
  const auto columns = ReduceToColumns(x, y, 0, 10, 5);
  ASSERT_EQ(columns.size(), 5u);
  EXPECT_FALSE(columns[0].empty);
  EXPECT_EQ(columns[0].min, 5);  // the missing value does not count
  EXPECT_EQ(columns[1].first, 7);
  EXPECT_EQ(columns[1].last, 1);
  EXPECT_EQ(columns[1].min, 1);
  EXPECT_EQ(columns[1].max, 7);
  EXPECT_TRUE(columns[2].empty);
  EXPECT_TRUE(columns[3].empty);
  EXPECT_EQ(columns[4].min, 4);  // the last point falls in the last column
  EXPECT_EQ(columns[4].max, 6);

  EXPECT_TRUE(ReduceToColumns(x, y, 5, 5, 10)[0].empty);  // no span
  EXPECT_TRUE(ReduceToColumns(x, y, 0, 10, 0).empty());
  EXPECT_EQ(RangeOf(std::vector<double>{kNaN}).max, 0);
}

TEST(ProfileReductionTest, PointerPositionToTheNearestPoint) {
  const std::vector<double> x{0, 10, 20, 20, 40};
  struct Case {
    double at;
    std::size_t index;
  };
  for (const Case c : {Case{-5, 0}, Case{4, 0}, Case{6, 1}, Case{15, 1}, Case{19, 2}, Case{29, 3},
                       Case{31, 4}, Case{99, 4}}) {
    EXPECT_EQ(NearestByAxis(x, c.at), c.index) << c.at;
  }
  EXPECT_EQ(NearestByAxis({}, 3), 0u);
}

}  // namespace
}  // namespace Halvo::Outdoor::TrackView
