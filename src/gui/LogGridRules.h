// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "storage/TimeType.h"

// What the log grid shows and in which order, apart from the widgets that show it.
namespace Halvo::Outdoor {

class OutdoorLog;

// Column names of the log grid.
inline constexpr std::string_view kColDate = "colDate";
inline constexpr std::string_view kColDuration = "colDuration";

// What a grid row needs to know of its log.
struct LogFacts {
  int status = 0;  // LOGSTATUS
  int ignore = 0;  // IGNORE
  SwToolkit::time_type start;
  double duration = 0;  // seconds
};
LogFacts FactsOf(OutdoorLog& log);

// Whether the grid lists the log: downloaded (or exported) and present on the unit.
bool Listed(const LogFacts& log);

// Order of two logs in a column, -1, 0 or 1: by start time field by field in "colDate", by
// duration elsewhere. Durations that are not numbers sort before every other, so that a
// damaged log can never upset the sort.
int CompareLogs(const LogFacts& a, const LogFacts& b, std::string_view column);

// Look of a cell of the log grid.
struct CellLook {
  std::string text;
  bool bold = false;
  bool strikeOut = false;
};
// The date cell shows the start as short date and time (`dateText` formats it); downloaded
// logs that were not exported yet are bold, logs missing on the unit struck out.
CellLook DateCell(const LogFacts& log, const std::string& dateText);
CellLook DurationCell(const LogFacts& log);

// Where the mouse is over the grid, for its hint.
struct GridSpot {
  enum class Kind {
    FocusedRow,  // the row that has the focus
    OtherRow,    // another row that holds a log
    Header,      // a column header
    Elsewhere,   // anything else: empty space, a row without a log, beside the columns
  };
  Kind kind = Kind::Elsewhere;
  bool hasFocusedRow = false;
  const LogFacts* log = nullptr;  // OtherRow: the row's log
  std::string column;             // Header: the column's name
  bool storedLogs = false;        // the grid lists stored logs of a unit that is not connected
};

struct GridHint {
  int stringId = 0;  // 0: no hint text
  bool handCursor = false;
};
// The hint and cursor for a spot. Over the focused row the hint depends on Google Earth:
// `focusedRowHint` gives its string id, and is asked only there, since finding Google Earth
// reads files.
GridHint HintFor(const GridSpot& spot, const std::function<int()>& focusedRowHint);

}  // namespace Halvo::Outdoor
