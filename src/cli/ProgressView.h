// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <string>

namespace Halvo::Cli {

// What a command tells the user while it works. On a terminal: one progress bar line that is
// redrawn in place, labelled with the current step, and lines that scroll above it. Otherwise
// (a pipe, a file, a log of a scheduled job): one plain line per step and no bar. Quiet shows
// nothing.
class ProgressView {
 public:
  enum class Style { kBar, kLines, kQuiet };

  ProgressView(std::FILE* out, Style style);
  // The style for a stream: a bar on a terminal (not a dumb one), lines otherwise.
  static Style StyleFor(std::FILE* out, bool quiet);
  // Ends the bar's line, so that what follows starts on a line of its own.
  ~ProgressView();
  ProgressView(const ProgressView&) = delete;
  ProgressView& operator=(const ProgressView&) = delete;

  // The step now under way ("Searching for device.").
  void Step(const std::string& text);
  void Percent(int percent);
  // A line that stays (a stored log, a summary).
  void Line(const std::string& text);
  // Takes the bar away, before a listing is written.
  void Finish();

 private:
  void DrawBar();
  void ClearBar();

  std::FILE* out_;
  Style style_;
  std::string step_;
  int percent_ = 0;
  bool barShown_ = false;
};

}  // namespace Halvo::Cli
