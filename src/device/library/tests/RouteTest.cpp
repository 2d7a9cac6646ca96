// SPDX-License-Identifier: LGPL-3.0-or-later
// Routes through the loaded library: read, written and deleted.
// Fields of the packed records are read as values (unary +): a reference to one may be misaligned.
#include <cstring>
#include <string>
#include <vector>

#include "device/commands/RouteRecords.h"
#include "device/commands/WireOrder.h"
#include "device/library/tests/LibraryFixture.h"

// The public header's limits are the unit's.
static_assert(R7_MAX_ROUTES == R7Route::kMaxRoutes);
static_assert(R7_MAX_ROUTE_WAYPOINTS == R7Route::kMaxRouteWaypoints);
static_assert(R7_NAME_SIZE == R7Route::kNameSize);

namespace R7Testing {
namespace {

r7_route_point Point(const char* name, std::int32_t latitude, std::int32_t longitude,
                     std::int32_t value) {
  r7_route_point point{};
  // Copying at most size-1 characters into the zeroed record leaves the last byte zero, so Name is
  // always terminated.
  std::strncpy(point.Name, name, sizeof point.Name - 1);
  point.Latitude = latitude;
  point.Longitude = longitude;
  point.Value = value;
  return point;
}

r7_route_header Header(const char* name, int waypoints) {
  r7_route_header header{};
  std::strncpy(header.Name, name, sizeof header.Name - 1);
  header.WaypointCount = waypoints;
  return header;
}

std::vector<r7_route_point> Sentinels(std::size_t count) {
  std::vector<r7_route_point> points(count);
  // Every byte set to 0xAB marks a record the library has not written.
  std::memset(points.data(), 0xAB, count * sizeof(r7_route_point));
  return points;
}

bool IsSentinel(const r7_route_point& point) {
  // Compared byte for byte against a freshly made sentinel, so any write to the record shows.
  return std::memcmp(&point, Sentinels(1).data(), sizeof point) == 0;
}

TEST_F(LibraryTest, ReadsTheRoutes) {
  EXPECT_EQ(lib.GetRouteCount(), 3);
  r7_route_header header{};
  ASSERT_EQ(lib.GetRouteHeader(1, &header), 0);
  EXPECT_STREQ(header.Name, "ALPS TOUR");
  EXPECT_EQ(+header.WaypointCount, 3);
  EXPECT_EQ(+header.InfoWord12, 0);
  ASSERT_EQ(lib.GetRouteHeader(3, &header), 0);  // the last route
  EXPECT_STREQ(header.Name, "EMPTY");
  // Route 4 is one past the three on the unit; 0 and negatives are below the count-from-1 range.
  for (int route : {4, 0, -5}) {
    EXPECT_EQ(lib.GetRouteHeader(route, &header), -1) << route;
  }

  auto points = Sentinels(4);
  ASSERT_EQ(lib.GetRoutePoints(1, points.data()), 0);
  EXPECT_STREQ(points[0].Name, "HUT");
  EXPECT_EQ(+points[0].Latitude, 463000000);
  EXPECT_EQ(+points[0].Longitude, 72000000);
  EXPECT_EQ(+points[0].Value, -2);
  EXPECT_STREQ(points[1].Name, "PASS");
  EXPECT_EQ(+points[1].Value, 2500);
  EXPECT_STREQ(points[2].Name, "LAKE");
  // Route 1 has three waypoints, so the fourth record of the buffer must stay as it was.
  EXPECT_TRUE(IsSentinel(points[3]));
}

TEST_F(LibraryTest, ARouteWithoutWaypointsWritesNothing) {
  StartTrace();
  auto points = Sentinels(1);
  // Route 3 has no waypoints: the call succeeds but writes no record.
  EXPECT_EQ(lib.GetRoutePoints(3, points.data()), 0);
  EXPECT_TRUE(IsSentinel(points[0]));
  EXPECT_NE(
      ReadTrace().find("\nGetRouteList Call OK: No waypoints NOR alarm points - nothing to do"),
      std::string::npos);
  EXPECT_EQ(lib.GetRoutePoints(0, points.data()), -1);
}

TEST_F(LibraryTest, AWrittenRouteReadsBack) {
  // The third point stands where the first does: it shares the first's waypoint.
  std::vector<r7_route_point> points = {Point("Start-Hut", 451000000, 64000000, -7),
                                        Point("Pass!", 451100000, 64100000, 2642),
                                        Point("back again", 451000000, 64000000, 0),
                                        Point("Caf\xC3\xA9", 451200000, 64200000, 0x12345)};
  const std::size_t waypointsBefore = WaypointsOnUnit();
  ASSERT_EQ(lib.PutRoute(Header(" Col du Galibier! ", 4), points.data()), 0);
  // Four points but only three new waypoints, since the third point shares the first's.
  EXPECT_EQ(WaypointsOnUnit(), waypointsBefore + 3);

  ASSERT_EQ(lib.GetRouteCount(), 4);
  r7_route_header header{};
  ASSERT_EQ(lib.GetRouteHeader(4, &header), 0);
  // The leading and trailing blanks and the ! are gone from the name as the unit holds it.
  EXPECT_STREQ(header.Name, "Col du Galibier");
  EXPECT_EQ(+header.WaypointCount, 4);
  auto back = Sentinels(4);
  ASSERT_EQ(lib.GetRoutePoints(4, back.data()), 0);
  // Names come back changed: the hyphen becomes a blank, the ! is dropped and the UTF-8 é is read
  // as e.
  EXPECT_STREQ(back[0].Name, "Start Hut");
  EXPECT_EQ(+back[0].Latitude, 451000000);
  EXPECT_EQ(+back[0].Longitude, 64000000);
  EXPECT_EQ(+back[0].Value, -7);
  EXPECT_STREQ(back[1].Name, "Pass");
  EXPECT_EQ(+back[1].Value, 2642);
  EXPECT_STREQ(back[2].Name, "Start Hut");
  EXPECT_STREQ(back[3].Name, "Cafe");
  EXPECT_EQ(+back[3].Value, 0x2345);  // the low 16 bits

  ASSERT_EQ(lib.DeleteRoute(4), 0);
  EXPECT_EQ(lib.GetRouteCount(), 3);
  // Deleting the route also removes the waypoints it added, bringing the count back to where it
  // started.
  EXPECT_EQ(WaypointsOnUnit(), waypointsBefore);
}

TEST_F(LibraryTest, RoutesThatCannotBeWrittenOrDeletedAreRefused) {
  std::vector<r7_route_point> many(51, Point("P", 451000000, 64000000, 0));
  // 51 points are refused, as are a negative count and a null point array with a nonzero count;
  // none of these adds a route.
  EXPECT_EQ(lib.PutRoute(Header("TOO LONG", 51), many.data()), -1);
  EXPECT_EQ(lib.PutRoute(Header("NEGATIVE", -1), many.data()), -1);
  EXPECT_EQ(lib.PutRoute(Header("NO POINTS", 2), nullptr), -1);
  for (int route : {0, -1, 4}) {
    // Only routes 1 to 3 exist, so each of these numbers is refused.
    EXPECT_EQ(lib.DeleteRoute(route), -1) << route;
  }
  EXPECT_EQ(lib.GetRouteCount(), 3);
}

// The unit refuses a waypoint once the route exists: what was written of it is taken back, so
// that neither a route cut short nor an empty one stays on the unit.
TEST_F(LibraryTest, ARouteWriteThatFailsPartWayLeavesNothingBehind) {
  const struct {
    const char* name;
    unsigned spareWaypoints;  // room the unit has left
    std::vector<r7_route_point> points;
  } cases[] = {
      {"a position the unit refuses", 10, {Point("FAR", 1000000000, 0, 0)}},
      {"memory full after two waypoints",
       2,
       {Point("A", 451000000, 64000000, 0), Point("B", 451100000, 64000000, 0),
        Point("A AGAIN", 451000000, 64000000, 0), Point("C", 451200000, 64000000, 0),
        Point("D", 451300000, 64000000, 0)}},
      {"memory full at once", 0, {Point("A", 451000000, 64000000, 0)}},
  };
  for (const auto& c : cases) {
    Halvo::Simulator::Scenario scenario = GappedIndexUnit();
    // The unit's waypoint limit is set to what it already holds plus spareWaypoints, so at most
    // that many new ones fit.
    scenario.limits.waypoints = static_cast<unsigned>(scenario.waypoints.size()) + c.spareWaypoints;
    StartUnit(scenario);
    StartTrace();
    const int routes = lib.GetRouteCount();
    const std::size_t waypoints = WaypointsOnUnit();
    std::vector<r7_route_point> points = c.points;
    // In the second case A and B take the two spare places, A AGAIN reuses A's waypoint, and C is
    // refused as a third new one.
    EXPECT_EQ(lib.PutRoute(Header("PARTIAL", static_cast<int>(points.size())), points.data()), -1)
        << c.name;
    // After the failure the route count is back where it was, so the partly written route was
    // removed.
    EXPECT_EQ(lib.GetRouteCount(), routes) << c.name;
    EXPECT_EQ(WaypointsOnUnit(), waypoints) << c.name;  // compacted: not even deleted ones
    EXPECT_NE(ReadTrace().find("\nPutRoute: the incomplete route was removed from device"),
              std::string::npos)
        << c.name;
  }
}

// A unit whose waypoint lists name more waypoints than the route info counts.
class LongWaypointListTest : public FilteredUnitTest {
 protected:
  void Rewrite(std::uint8_t command, std::vector<std::uint8_t>& data) override {
    // Answers shorter than six bytes are passed on unchanged.
    if (command == 0x21 && data.size() >= 6) {
      // Raises the count word at offset 2 by two and appends two more two-byte entries, so the
      // list names two waypoints beyond what the route info counts.
      const std::uint16_t claimed = R7Wire::Word(&data[2]) + 2;
      R7Wire::PutWord(&data[2], claimed);
      data.insert(data.end(), {0, 1, 0, 2});
    }
  }
};

TEST_F(LongWaypointListTest, NoMoreRecordsThanTheRouteCountsAreWritten) {
  r7_route_header header{};
  ASSERT_EQ(lib.GetRouteHeader(2, &header), 0);
  // Route 2 counts one waypoint, yet its rewritten list names two more.
  ASSERT_EQ(+header.WaypointCount, 1);
  auto points = Sentinels(3);
  ASSERT_EQ(lib.GetRoutePoints(2, points.data()), 0);
  EXPECT_STREQ(points[0].Name, "LAKE");
  // The buffer has room for three, but only the one record the route counts is written.
  EXPECT_TRUE(IsSentinel(points[1]));
  EXPECT_TRUE(IsSentinel(points[2]));
}

}  // namespace
}  // namespace R7Testing
