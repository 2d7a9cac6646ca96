// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/LogGridRules.h"

#include <cmath>

#include "core/events/StringTable.h"
#include "storage/DateTime.h"
#include "storage/OutdoorLog.h"
#include "toolkit/Diagnostics.h"

namespace Halvo::Outdoor {

// Copies the four values once, so comparing and drawing work on plain data rather than on the live
// log.
LogFacts FactsOf(OutdoorLog& log) {
  return LogFacts{log.LogStatus().Get(), log.Ignore().Get(), log.StartTime().Get(),
                  log.Duration().Get()};
}

bool Listed(const LogFacts& log) {
  // A log is left out if its status is kHeaderOnly or if its ignore value is non-zero.
  return log.status != LogStatusValue::kHeaderOnly && log.ignore == 0;
}

namespace {

int CompareDurations(double a, double b) {
  if (a < b) {
    return -1;
  }
  if (b < a) {
    return 1;
  }
  // Reached only when neither value is below the other, which is the case for equal values or a
  // NaN. Examples: a = NaN, b = 5 gives 0 - 1 = -1, so NaN comes first; a = 5, b = NaN gives 1;
  // both NaN give 0.
  return static_cast<int>(std::isnan(b)) - static_cast<int>(std::isnan(a));
}

int CompareStarts(const SwToolkit::time_type& a, const SwToolkit::time_type& b) {
  // Folds the three-way result of operator<=> on time_type into -1, 0 or 1.
  const auto order = a <=> b;
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

}  // namespace

int CompareLogs(const LogFacts& a, const LogFacts& b, std::string_view column) {
  if (column == kColDate) {
    return CompareStarts(a.start, b.start);
  }
  // Every column name other than kColDate compares durations, the empty name included.
  return CompareDurations(a.duration, b.duration);
}

CellLook DateCell(const LogFacts& log, const std::string& dateText) {
  CellLook look;
  look.text = dateText;
  // The cell is bold exactly when the status is kDownloaded. It is struck out whenever ignore is
  // non-zero.
  look.bold = log.status == LogStatusValue::kDownloaded;
  look.strikeOut = log.ignore != 0;
  return look;
}

CellLook DurationCell(const LogFacts& log) {
  CellLook look;
  std::string error;
  // DurationText reports problems through error; its text is shown either way.
  look.text = Storage::DurationText(log.duration, &error);
  if (!error.empty()) {
    // Cells are drawn on every repaint: a message box here would never go away.
    DebugTrace() << error << "\n";
  }
  return look;
}

namespace {

GridHint HintForHeader(std::string_view column) {
  if (column == kColDate) {
    return {kStrSortByDate, true};
  }
  if (column == kColDuration) {
    return {kStrSortByDuration, true};
  }
  // Date and duration headers get their sort hint. Any other header gets no text (0) but still the
  // hand cursor.
  return {0, true};
}

}  // namespace

GridHint HintFor(const GridSpot& spot, const std::function<int()>& focusedRowHint) {
  // The fallback hint has no hand cursor. Its text depends on whether the grid lists the stored
  // logs of a unit that is not connected.
  const GridHint list{spot.storedLogs ? kStrListDisplaysStored : kStrListDisplaysContent, false};
  // Without a focused row every spot gets the fallback, and focusedRowHint is never called.
  if (!spot.hasFocusedRow) {
    return list;
  }
  switch (spot.kind) {
    case GridSpot::Kind::FocusedRow:
      // This is the only place where focusedRowHint is called.
      return {focusedRowHint(), true};
    case GridSpot::Kind::OtherRow:
      if (spot.log == nullptr) {
        return list;
      }
      // A downloaded log invites export. A log in any other status hints that it was exported.
      return {
          spot.log->status == LogStatusValue::kDownloaded ? kStrSelectLogToExport : kStrLogExported,
          false};
    case GridSpot::Kind::Header:
      return HintForHeader(spot.column);
    case GridSpot::Kind::Elsewhere:
      break;
  }
  return list;
}

}  // namespace Halvo::Outdoor
