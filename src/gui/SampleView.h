// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QWidget>
#include <cstddef>
#include <functional>
#include <optional>

namespace Halvo::Outdoor {

// A view of a track's samples that the pointer can point at: it tells which sample is under
// the pointer, and shows a sample marked because another view points at it. The track
// window ties its views together through this; the drawing is the derived view's.
class SampleView : public QWidget {
 public:
  using Pointed = std::function<void(std::optional<std::size_t> sample)>;

  // Called with the sample under the pointer (none when it leaves the samples).
  void OnPointed(Pointed pointed) { pointed_ = std::move(pointed); }
  // Marks one sample; none removes the mark.
  void Mark(std::optional<std::size_t> sample);
  std::optional<std::size_t> Marked() const { return mark_; }

 protected:
  using QWidget::QWidget;

  // The marked sample's colour, the same in every view.
  static QColor MarkColour() { return {0x1f, 0x6f, 0xd0}; }

  // The pointer is at this sample (none: at no sample): marked here, and told.
  void PointTo(std::optional<std::size_t> sample);
  void leaveEvent(QEvent* event) override;

 private:
  std::optional<std::size_t> mark_;
  Pointed pointed_;
};

}  // namespace Halvo::Outdoor
