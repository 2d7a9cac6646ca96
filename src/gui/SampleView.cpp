// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/SampleView.h"

namespace Halvo::Outdoor {

void SampleView::Mark(std::optional<std::size_t> sample) {
  // Repaints only on a change, so pointer moves within one sample cost nothing.
  if (sample != mark_) {
    mark_ = sample;
    update();
  }
}

void SampleView::PointTo(std::optional<std::size_t> sample) {
  Mark(sample);
  if (pointed_) {
    pointed_(sample);
  }
}

void SampleView::leaveEvent(QEvent*) {
  // Leaving reports no sample, so the other views drop their mark.
  PointTo(std::nullopt);
}

}  // namespace Halvo::Outdoor
