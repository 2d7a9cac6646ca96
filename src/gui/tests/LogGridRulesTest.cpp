// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/events/StringTable.h"
#include "gui/LogGridRules.h"
#include "gui/tests/GuiTesting.h"

namespace Halvo::Outdoor {
namespace {

using Testing::Start;

// Builds the facts the grid rules read, in LogFacts' field order. By default the log is downloaded
// (status 1), not ignored (ignore 0) and zero seconds long, so each case states only what it
// varies.
LogFacts Facts(SwToolkit::time_type start, double duration = 0, int status = 1, int ignore = 0) {
  return LogFacts{status, ignore, start, duration};
}

// CompareLogs is checked as a three-way comparison on the named column: negative, zero or positive
// as a sorts before, with or after b.
TEST(LogGridRules, CompareByDateThenDuration) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  SwToolkit::time_type highYear = Start(2006, 1, 1);
  highYear.year = -1;  // 0xFFFF as the unit stores it: later than any real year
  // laterMs differs from 2006-01-01 10:00 only in its millisecond, so its case shows that the date
  // comparison reaches the last field of the start time.
  SwToolkit::time_type laterMs = Start(2006, 1, 1);
  laterMs.millisecond = 1;
  struct Case {
    LogFacts a;
    LogFacts b;
    std::string_view column;
    int expected;
  };
  // Each row gives the result for a against b only; the loop also checks b against a. For example,
  // 2006-05-01 against 2006-05-02 must give -1 one way and +1 the other.
  const Case cases[] = {
      {Facts(Start(2006, 5, 1)), Facts(Start(2006, 5, 1)), kColDate, 0},
      {Facts(Start(2006, 5, 1)), Facts(Start(2006, 5, 2)), kColDate, -1},
      {Facts(Start(2007, 1, 1)), Facts(Start(2006, 12, 31)), kColDate, 1},
      {Facts(Start(2006, 1, 1, 23)), Facts(Start(2006, 1, 2, 0)), kColDate, -1},
      {Facts(laterMs), Facts(Start(2006, 1, 1)), kColDate, 1},
      {Facts(highYear), Facts(Start(2006, 1, 1)), kColDate, 1},
      // Start times do not count for the duration, and the other way round.
      {Facts(Start(2006, 1, 1), 10), Facts(Start(2007, 1, 1), 5), kColDuration, 1},
      {Facts(Start(2006, 1, 1), 5), Facts(Start(2007, 1, 1), 10), kColDuration, -1},
      {Facts(Start(2006, 1, 1), 7), Facts(Start(2007, 1, 1), 7), kColDuration, 0},
      {Facts(Start(2006, 1, 1), 7), Facts(Start(2006, 1, 1), 9), kColDate, 0},
      // A damaged duration still sorts the same way from both sides.
      {Facts(Start(2006, 1, 1), nan), Facts(Start(2006, 1, 1), 3), kColDuration, -1},
      {Facts(Start(2006, 1, 1), 3), Facts(Start(2006, 1, 1), nan), kColDuration, 1},
      {Facts(Start(2006, 1, 1), nan), Facts(Start(2006, 1, 1), nan), kColDuration, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareLogs(c.a, c.b, c.column), c.expected)
        << c.column << " " << c.a.duration << " vs " << c.b.duration;
    // Swapping the operands must flip the sign. For the ties, -0 is 0, so a tie must stay a tie
    // from both sides, including the two-NaN row.
    EXPECT_EQ(CompareLogs(c.b, c.a, c.column), -c.expected) << "reversed";
  }
}

// As the cases show: status 0 is not listed, statuses 1 and 2 are listed while ignore is 0, and
// ignore 1 keeps a downloaded log out of the list.
TEST(LogGridRules, OnlyDownloadedLogsOfTheUnitAreListed) {
  EXPECT_FALSE(Listed(Facts(Start(2006, 1, 1), 0, 0, 0)));  // header only
  EXPECT_TRUE(Listed(Facts(Start(2006, 1, 1), 0, 1, 0)));
  EXPECT_TRUE(Listed(Facts(Start(2006, 1, 1), 0, 2, 0)));
  EXPECT_FALSE(Listed(Facts(Start(2006, 1, 1), 0, 1, 1)));  // not on the unit
}

TEST(LogGridRules, DateCellIsBoldUntilExportedAndStruckOutWhenIgnored) {
  struct Case {
    int status;
    int ignore;
    bool bold;
    bool strikeOut;
  };
  // Reading the table: bold follows status 1 alone and strike-out follows ignore 1 alone. A
  // header-only log (status 0) gets neither, and the text passes through unchanged.
  const Case cases[] = {{1, 0, true, false},
                        {2, 0, false, false},
                        {1, 1, true, true},
                        {2, 1, false, true},
                        {0, 0, false, false}};
  for (const Case& c : cases) {
    const CellLook look = DateCell(Facts(Start(2006, 1, 1), 0, c.status, c.ignore), "text");
    EXPECT_EQ(look.text, "text");
    EXPECT_EQ(look.bold, c.bold) << c.status << "/" << c.ignore;
    EXPECT_EQ(look.strikeOut, c.strikeOut) << c.status << "/" << c.ignore;
  }
  // 3725 seconds is 1 h 2 min 5 s. The cell shows hours and minutes, so the 5 seconds drop and the
  // text is "01:02".
  EXPECT_EQ(DurationCell(Facts(Start(2006, 1, 1), 3725)).text, "01:02");
  EXPECT_FALSE(DurationCell(Facts(Start(2006, 1, 1), 3725)).bold);
  // A negative duration yields an empty cell rather than a negative time.
  EXPECT_EQ(DurationCell(Facts(Start(2006, 1, 1), -5)).text, "");
}

TEST(LogGridRules, HintsFollowTheSpotUnderTheMouse) {
  const LogFacts downloaded = Facts(Start(2006, 1, 1), 0, 1);
  const LogFacts exported = Facts(Start(2006, 1, 1), 0, 2);
  using Kind = GridSpot::Kind;
  struct Case {
    GridSpot spot;
    int hint;
    bool hand;
  };
  // Each spot is its kind, a flag, the row's facts, the column name and, in the last three rows, a
  // fifth field set. With the flag false, the general content hint shows without a hand.
  const Case cases[] = {
      {{Kind::FocusedRow, false, nullptr, ""}, kStrListDisplaysContent, false},
      {{Kind::Header, false, nullptr, "colDate"}, kStrListDisplaysContent, false},
      {{Kind::FocusedRow, true, nullptr, ""}, kStrUnsupportedVersion, true},
      {{Kind::OtherRow, true, &downloaded, ""}, kStrSelectLogToExport, false},
      {{Kind::OtherRow, true, &exported, ""}, kStrLogExported, false},
      {{Kind::Header, true, nullptr, "colDate"}, kStrSortByDate, true},
      {{Kind::Header, true, nullptr, "colDuration"}, kStrSortByDuration, true},
      {{Kind::Elsewhere, true, nullptr, ""}, kStrListDisplaysContent, false},
      // Without the unit the list says what it shows instead.
      {{Kind::FocusedRow, false, nullptr, "", true}, kStrListDisplaysStored, false},
      {{Kind::Elsewhere, true, nullptr, "", true}, kStrListDisplaysStored, false},
      {{Kind::OtherRow, true, &downloaded, "", true}, kStrSelectLogToExport, false},
  };
  int asked = 0;
  for (const Case& c : cases) {
    // The callback returns exactly what the focused-row case expects, so that row passes only if
    // HintFor uses the callback's answer. The counter records every call from any spot.
    const GridHint hint = HintFor(c.spot, [&asked] {
      ++asked;
      return static_cast<int>(kStrUnsupportedVersion);
    });
    EXPECT_EQ(hint.stringId, c.hint) << static_cast<int>(c.spot.kind) << c.spot.column;
    EXPECT_EQ(hint.handCursor, c.hand) << static_cast<int>(c.spot.kind) << c.spot.column;
  }
  EXPECT_EQ(asked, 1);  // Google Earth is looked for over the focused row only
}

}  // namespace
}  // namespace Halvo::Outdoor
