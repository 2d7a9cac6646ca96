// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "simulator/UnitContent.h"

namespace Halvo::Simulator {
namespace {

// Builds a waypoint with only the fields these tests look at; the coordinates default to 0.
Waypoint Point(const std::string& name, std::int32_t lat = 0, std::int32_t lon = 0) {
  Waypoint w;
  w.name = name;
  w.latitude = lat;
  w.longitude = lon;
  return w;
}

// Ids start at 1 and a deleted id is not handed out again, so C gets 3. Compact frees id 1, so D
// gets it. RouteIds keeps the order in which routes were added, not id order.
TEST(RouteStore, DeletedIdsStayTakenUntilCompaction) {
  RouteStore store;
  std::uint16_t a = 0;
  std::uint16_t b = 0;
  ASSERT_EQ(store.AddRoute("A", a), UnitStatus::Ok);
  ASSERT_EQ(store.AddRoute("B", b), UnitStatus::Ok);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  ASSERT_EQ(store.DeleteRoute(a), UnitStatus::Ok);
  EXPECT_EQ(store.FindRoute(a), nullptr);
  EXPECT_EQ(store.RouteIds(), (std::vector<std::uint16_t>{2}));
  std::uint16_t c = 0;
  ASSERT_EQ(store.AddRoute("C", c), UnitStatus::Ok);
  EXPECT_EQ(c, 3);
  store.Compact();
  std::uint16_t d = 0;
  ASSERT_EQ(store.AddRoute("D", d), UnitStatus::Ok);
  EXPECT_EQ(d, 1);
  EXPECT_EQ(store.RouteIds(), (std::vector<std::uint16_t>{2, 3, 1}));
}

// OWN is used only by route ONE, twice, so it goes with that route. SHARED stays because TWO still
// uses it. A second delete of the same route reports RouteNotFound.
TEST(RouteStore, DeletingARouteKeepsWaypointsOtherRoutesUse) {
  RouteStore store;
  std::uint16_t shared = 0;
  std::uint16_t own = 0;
  std::uint16_t r1 = 0;
  std::uint16_t r2 = 0;
  store.AddWaypoint(Point("SHARED"), shared);
  store.AddWaypoint(Point("OWN"), own);
  store.AddRoute("ONE", r1);
  store.AddRoute("TWO", r2);
  EXPECT_EQ(store.SetRoutePoint(r1, shared, 1), UnitStatus::Ok);
  EXPECT_EQ(store.SetRoutePoint(r1, own, 2), UnitStatus::Ok);
  EXPECT_EQ(store.SetRoutePoint(r1, own, 3), UnitStatus::Ok);
  EXPECT_EQ(store.SetRoutePoint(r2, shared, 1), UnitStatus::Ok);
  EXPECT_EQ(store.DeleteRoute(r1), UnitStatus::Ok);
  EXPECT_NE(store.FindWaypoint(shared), nullptr);
  EXPECT_EQ(store.FindWaypoint(own), nullptr);
  EXPECT_EQ(store.DeleteRoute(r1), UnitStatus::RouteNotFound);
}

TEST(RouteStore, RoutePointsAppendReplaceAndStopAtTheLimits) {
  // These limits allow 1 route, 2 waypoints and 2 points per route, as the status codes below
  // show.
  RouteStore store({}, {}, UnitLimits{1, 2, 2});
  std::uint16_t route = 0;
  std::uint16_t w1 = 0;
  std::uint16_t w2 = 0;
  std::uint16_t unused = 0;
  ASSERT_EQ(store.AddRoute("R", route), UnitStatus::Ok);
  EXPECT_EQ(store.AddRoute("S", unused), UnitStatus::AllRoutesUsed);
  ASSERT_EQ(store.AddWaypoint(Point("A"), w1), UnitStatus::Ok);
  ASSERT_EQ(store.AddWaypoint(Point("B"), w2), UnitStatus::Ok);
  EXPECT_EQ(store.AddWaypoint(Point("C"), unused), UnitStatus::AllWaypointsUsed);

  // Positions count from 1 and may be at most one past the last point, so an empty route accepts
  // only 1.
  EXPECT_EQ(store.SetRoutePoint(route, w1, 2), UnitStatus::RoutePointNotFound);
  EXPECT_EQ(store.SetRoutePoint(route, w1, 0), UnitStatus::RoutePointNotFound);
  EXPECT_EQ(store.SetRoutePoint(route, 9, 1), UnitStatus::WaypointNotFound);
  EXPECT_EQ(store.SetRoutePoint(9, w1, 1), UnitStatus::RouteNotFound);
  // Positions 1 and 2 append. Position 3 would be past the limit of 2, so the route is full, while
  // position 2 again replaces w1 with w2.
  EXPECT_EQ(store.SetRoutePoint(route, w1, 1), UnitStatus::Ok);
  EXPECT_EQ(store.SetRoutePoint(route, w1, 2), UnitStatus::Ok);
  EXPECT_EQ(store.SetRoutePoint(route, w2, 3), UnitStatus::RouteFull);
  EXPECT_EQ(store.SetRoutePoint(route, w2, 2), UnitStatus::Ok);
  EXPECT_EQ(store.FindRoute(route)->waypoints, (std::vector<std::uint16_t>{w1, w2}));

  // Deleting a waypoint also takes it out of the route that held it.
  EXPECT_EQ(store.DeleteWaypoint(w1), UnitStatus::Ok);
  EXPECT_EQ(store.FindRoute(route)->waypoints, (std::vector<std::uint16_t>{w2}));
}

// Names hold at most 20 printable ASCII characters, so the tab and the two-byte UTF-8 letters
// fail. Coordinates are degrees times 10^7, with inclusive bounds of ±90 and ±180 degrees. One
// unit past them is Unsuccessful, while the exact edges are accepted.
TEST(RouteStore, RejectsNamesAndPositionsTheUnitCannotHold) {
  RouteStore store;
  std::uint16_t id = 0;
  EXPECT_EQ(store.AddRoute("exactly twenty chars", id), UnitStatus::Ok);
  EXPECT_EQ(store.AddRoute("twenty-one characters", id), UnitStatus::IllegalName);
  EXPECT_EQ(store.AddRoute("tab\there", id), UnitStatus::IllegalName);
  EXPECT_EQ(store.AddWaypoint(Point("\xC3\xA9t\xC3\xA9"), id), UnitStatus::IllegalName);
  EXPECT_EQ(store.AddWaypoint(Point("POLE", 900000001, 0), id), UnitStatus::Unsuccessful);
  EXPECT_EQ(store.AddWaypoint(Point("DATELINE", 0, -1800000001), id), UnitStatus::Unsuccessful);
  EXPECT_EQ(store.AddWaypoint(Point("EDGE", -900000000, 1800000000), id), UnitStatus::Ok);
}

}  // namespace
}  // namespace Halvo::Simulator
