// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ProgressView.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "cli/TextFit.h"

namespace Halvo::Cli {
namespace {

constexpr int kBarWidth = 30;
constexpr std::size_t kStepWidth = 45;  // keeps the bar within 80 columns

}  // namespace

ProgressView::ProgressView(std::FILE* out, Style style) : out_(out), style_(style) {}

// Quiet overrides everything else. Otherwise a bar needs out to be a terminal whose TERM is not
// "dumb"; an unset TERM still gets the bar.
ProgressView::Style ProgressView::StyleFor(std::FILE* out, bool quiet) {
  if (quiet) {
    return Style::kQuiet;
  }
  const char* term = std::getenv("TERM");
  const bool dumb = term != nullptr && std::strcmp(term, "dumb") == 0;
  return ::isatty(::fileno(out)) == 1 && !dumb ? Style::kBar : Style::kLines;
}

ProgressView::~ProgressView() {
  Finish();
}

void ProgressView::Finish() {
  ClearBar();
}

// An empty or repeated step is ignored, so callers may report the same step on every update
// without producing repeated lines.
void ProgressView::Step(const std::string& text) {
  if (text.empty() || text == step_) {
    return;
  }
  step_ = text;
  if (style_ == Style::kLines) {
    std::fprintf(out_, "%s\n", text.c_str());
    std::fflush(out_);
  } else if (style_ == Style::kBar) {
    DrawBar();
  }
}

// Out-of-range values are clamped, so 120 draws as 100. In the lines style the value is only
// stored. A repeated value is redrawn only while no bar is shown, as after Finish.
void ProgressView::Percent(int percent) {
  percent = std::clamp(percent, 0, 100);
  if (percent == percent_ && barShown_) {
    return;
  }
  percent_ = percent;
  if (style_ == Style::kBar) {
    DrawBar();
  }
}

// The bar is erased, the line is printed where it was, and the bar is drawn again below it. This
// is how lasting lines scroll above the bar.
void ProgressView::Line(const std::string& text) {
  if (style_ == Style::kQuiet) {
    return;
  }
  const bool redraw = barShown_;
  ClearBar();
  std::fprintf(out_, "%s\n", text.c_str());
  if (redraw) {
    DrawBar();
  }
  std::fflush(out_);
}

void ProgressView::DrawBar() {
  // Integer division rounds down. For example, 50 percent fills 50*30/100 = 15 of the 30 cells,
  // and 99 percent fills only 29.
  const int filled = percent_ * kBarWidth / 100;
  const std::string bar = std::string(static_cast<std::size_t>(filled), '#') +
                          std::string(static_cast<std::size_t>(kBarWidth - filled), '-');
  const std::string step(Utf8Prefix(step_, kStepWidth));
  // Carriage return and "erase to end of line": the bar is redrawn over itself.
  std::fprintf(out_, "\r\033[K[%s] %3d%%  %s", bar.c_str(), percent_, step.c_str());
  std::fflush(out_);
  barShown_ = true;
}

// Writes only when a bar is on the line. Finish and the destructor therefore print nothing in the
// lines or quiet style, or when called a second time.
void ProgressView::ClearBar() {
  if (barShown_) {
    std::fputs("\r\033[K", out_);
    std::fflush(out_);
    barShown_ = false;
  }
}

}  // namespace Halvo::Cli
