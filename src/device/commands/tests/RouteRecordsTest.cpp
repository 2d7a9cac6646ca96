// SPDX-License-Identifier: LGPL-3.0-or-later
// Route and waypoint records of the unit, built by hand from its wire layouts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/commands/RouteRecords.h"

namespace {

using R7Route::Bytes;

TEST(RouteRecords, ListRequestsCarryTheirCountsInHostOrder) {
  // The route request holds 100 in bytes 2-3 low byte first. Its 204 bytes equal 4 + 2 × 100, just
  // as the waypoint request's 106 equal 6 + 2 × 50.
  const Bytes routes = R7Route::RouteListRequest();
  ASSERT_EQ(routes.size(), 204u);
  EXPECT_EQ(Bytes(routes.begin(), routes.begin() + 6), (Bytes{0, 0, 100, 0, 0, 0}));
  const Bytes waypoints = R7Route::WaypointListRequest(0x0102);
  ASSERT_EQ(waypoints.size(), 106u);
  // The route id 0x0102 follows the count in bytes 4-5, high byte first.
  EXPECT_EQ(Bytes(waypoints.begin(), waypoints.begin() + 8), (Bytes{0, 0, 50, 0, 1, 2, 0, 0}));
}

TEST(RouteRecords, ListsAreCheckedAgainstTheirRoomAndTheAnswer) {
  struct Case {
    const char* what;
    Bytes answer;
    bool route;  // route list (ids from word 2) or waypoint list (from word 3)
    bool ok;
    int count;
  };
  // Counts are big-endian words at bytes 2-3. "ids missing" claims 3 ids but brings 2, so it is
  // refused. 101 routes and 51 waypoints are refused even though their answers have room for the
  // ids. The one waypoint answer reads id 4 from bytes 6-7.
  const Case cases[] = {
      {"two routes", {0, 0, 0, 2, 0, 7, 0, 9}, true, true, 2},
      {"no route", {0, 0, 0, 0}, true, true, 0},
      {"ids missing", {0, 0, 0, 3, 0, 7, 0, 9}, true, false, 0},
      {"count 101",
       [] {
         Bytes b(250, 0);
         b[3] = 101;
         return b;
       }(),
       true, false, 0},
      {"too short for a count", {0, 0, 0}, true, false, 0},
      {"one waypoint", {0, 5, 0, 1, 0, 0, 0, 4}, false, true, 1},
      {"waypoint ids missing", {0, 5, 0, 1, 0, 0}, false, false, 0},
      {"51 waypoints",
       [] {
         Bytes b(200, 0);
         b[3] = 51;
         return b;
       }(),
       false, false, 0},
  };
  // A count is compared only for answers that were accepted, since a refused list is left
  // unchecked.
  for (const Case& c : cases) {
    const auto length = static_cast<int>(c.answer.size());
    if (c.route) {
      R7Route::RouteList list;
      EXPECT_EQ(R7Route::DecodeRouteList(c.answer.data(), length, list), c.ok) << c.what;
      if (c.ok) {
        EXPECT_EQ(list.Count, c.count) << c.what;
      }
    } else {
      R7Route::WaypointList list;
      EXPECT_EQ(R7Route::DecodeWaypointList(c.answer.data(), length, list), c.ok) << c.what;
      if (c.ok) {
        EXPECT_EQ(list.Count, c.count) << c.what;
        EXPECT_EQ(list.Ids[0], 4) << c.what;
      }
    }
  }
  R7Route::RouteList list;
  const Bytes two = cases[0].answer;
  ASSERT_TRUE(R7Route::DecodeRouteList(two.data(), static_cast<int>(two.size()), list));
  // The ids of the two-route answer are words 2 and 3, read high byte first: 0x0007 and 0x0009.
  EXPECT_EQ(list.Ids[0], 7);
  EXPECT_EQ(list.Ids[1], 9);
}

TEST(RouteRecords, RouteInfoTextArrivesInExchangedPairs) {
  // id 3, "ROUTE 1" sent as words ("OR", "TU", " E", "\0" "1"), 4 waypoints, 2 alarm points.
  Bytes answer = {0, 3, 'O', 'R', 'T', 'U', ' ', 'E', 0, '1'};
  // Zero padding up to byte 22 puts the two count words at bytes 22-25, so 26 bytes are needed and
  // 25 are refused.
  answer.resize(22, 0);
  answer.insert(answer.end(), {0, 4, 0, 2});
  R7Route::RouteInfo info;
  ASSERT_TRUE(R7Route::DecodeRouteInfo(answer.data(), static_cast<int>(answer.size()), info));
  EXPECT_EQ(info.Id, 3);
  // The bytes of each pair are exchanged on decoding: "OR" "TU" " E" and "\0" "1" become "ROUTE 1"
  // followed by its terminator.
  EXPECT_STREQ(info.RouteName.data(), "ROUTE 1");
  EXPECT_EQ(info.WaypointCount, 4);
  EXPECT_EQ(info.SecondCount, 2);
  EXPECT_FALSE(R7Route::DecodeRouteInfo(answer.data(), 25, info));
}

TEST(RouteRecords, AFullLengthNameStaysTerminated) {
  // Twenty 'A's sit between byte 2 and the counts at byte 22; the decoded name keeps 19 of them
  // and a terminator.
  Bytes answer(26, 'A');
  R7Route::RouteInfo info;
  ASSERT_TRUE(R7Route::DecodeRouteInfo(answer.data(), 26, info));
  EXPECT_EQ(std::string(info.RouteName.data()), std::string(19, 'A'));
}

TEST(RouteRecords, WaypointRecordLaysOutNamePositionAndValue) {
  R7Route::Waypoint waypoint;
  waypoint.WaypointName = R7Route::MakeName("HUT");
  waypoint.Latitude = 1900844;  // 0x001D012C
  waypoint.Longitude = -65535;  // 0xFFFF0001
  waypoint.Value = -2;
  const Bytes record = R7Route::WaypointRecord(waypoint);
  ASSERT_EQ(record.size(), 56u);
  Bytes expected(56, 0);
  // The name "HUT" goes out in exchanged pairs from byte 2: "HU" as 'U','H' and "T\0" as 0,'T'.
  expected[2] = 'U', expected[3] = 'H', expected[5] = 'T';
  // Latitude 0x001D012C is sent low-order word first, each word high byte first (01 2C 00 1D);
  // longitude 0xFFFF0001 is sent as 00 01 FF FF.
  const std::uint8_t position[] = {0x01, 0x2C, 0x00, 0x1D, 0x00, 0x01, 0xFF, 0xFF};
  std::copy(std::begin(position), std::end(position), expected.begin() + 24);
  // Value -2 is the word 0xFFFE at byte 32, high byte first.
  expected[32] = 0xFF, expected[33] = 0xFE;
  EXPECT_EQ(record, expected);

  R7Route::Waypoint back;
  ASSERT_TRUE(R7Route::DecodeWaypoint(record.data(), 56, back));
  EXPECT_STREQ(back.WaypointName.data(), "HUT");
  EXPECT_EQ(back.Latitude, 1900844);
  EXPECT_EQ(back.Longitude, -65535);
  EXPECT_EQ(back.Value, -2);
  // A record must have all 56 bytes; 55 are refused.
  EXPECT_FALSE(R7Route::DecodeWaypoint(record.data(), 55, back));
}

TEST(RouteRecords, RouteRecordAndRoutePointRequest) {
  Bytes expected(26, 0);
  // The name "AB" also travels pair-exchanged in a 26-byte record, and a 30-character name still
  // yields 26 bytes.
  expected[2] = 'B', expected[3] = 'A';
  EXPECT_EQ(R7Route::RouteRecord("AB"), expected);
  EXPECT_EQ(R7Route::RouteRecord(std::string(30, 'X')).size(), 26u);
  // The three arguments become big-endian words: 0x0102, 0x0304 and 5.
  EXPECT_EQ(R7Route::WaypointToRouteRequest(0x0102, 0x0304, 5), (Bytes{1, 2, 3, 4, 0, 5}));
  std::uint16_t id = 0;
  const Bytes answer = {0x01, 0x02};
  // The new id is one big-endian word, so a single byte is refused.
  EXPECT_TRUE(R7Route::DecodeNewId(answer.data(), 2, id));
  EXPECT_EQ(id, 0x0102);
  EXPECT_FALSE(R7Route::DecodeNewId(answer.data(), 1, id));
}

TEST(RouteRecords, NamesAreCleanedToWhatTheUnitShows) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Names are trimmed; '_' and '-' become spaces; accented letters lose their marks; other signs
  // and multi-byte symbols are dropped whole. " - " therefore ends up empty after trimming.
  const Case cases[] = {
      {"  Summit 2  ", "Summit 2"},
      {"Col_du-Galibier", "Col du Galibier"},
      {"Caf\xC3\xA9 \xC3\x86r\xC3\xB8", "Cafe Aro"},
      {"3\xC3\x97"
       "4",
       "34"},  // a multiplication sign is no letter
      {"Hut (old)!", "Hut old"},
      {"\xE2\x82\xAC"
       "5",
       "5"},  // the euro sign is dropped whole
      {"", ""},
      {" - ", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(R7Route::CheckCharacters(c.in), c.out) << c.in;
  }
  // A 25-character name is cut to 19 characters plus a terminator.
  EXPECT_EQ(std::string(R7Route::MakeName(std::string(25, 'N')).data()), std::string(19, 'N'));
}

}  // namespace
