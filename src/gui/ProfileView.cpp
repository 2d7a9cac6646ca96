// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/ProfileView.h"

#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "gui/trackview/MapScale.h"

namespace Halvo::Outdoor {
namespace {

// Margins between the widget's edges and the plot, which Plot() takes off the widget's rectangle;
// the value labels are drawn right-aligned in the kLeft strip, 6 pixels short of the plot.
constexpr double kLeft = 52;  // room for the value labels
constexpr double kRight = 12;
constexpr double kTop = 20;     // the title
constexpr double kBottom = 20;  // the axis labels

// The decimals follow the step, so labels one step apart always differ: a step of 20 gives none, a
// step of 0.05 gives ceil(1.3) = 2. The system locale supplies the decimal separator.
QString Number(double value, double step) {
  const int decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step)));
  return QLocale::system().toString(value, 'f', decimals);
}

}  // namespace

ProfileView::ProfileView(QString title, QColor colour, QWidget* parent)
    : SampleView(parent), title_(std::move(title)), colour_(std::move(colour)) {
  // Mouse tracking makes mouseMoveEvent arrive without a button held, which is how pointing works
  // here; paintEvent fills the whole rectangle first, so the widget can be marked opaque.
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void ProfileView::SetData(std::span<const double> axis, std::span<const double> values,
                          QString axisUnit, QString empty) {
  axis_ = axis;
  // Values whose count does not match the axis are dropped, so HasValues is false and the `empty`
  // text is shown instead.
  values_ = values.size() == axis.size() ? values : std::span<const double>();
  axisUnit_ = std::move(axisUnit);
  empty_ = std::move(empty);
  // Example: values all at 500 give a range of 499 to 501.
  range_ = TrackView::RangeOf(values_);
  if (range_.max - range_.min < 1) {  // a flat profile still gets a band to lie in
    range_ = {range_.min - 1, range_.max + 1};
  }
  axisFrom_ = axis_.empty() ? 0 : axis_.front();
  // The axis end is kept above its start, so ToX and mouseMoveEvent never divide by zero; with no
  // axis, 0 to 1 is used.
  axisTo_ = axis_.empty() ? 1 : std::max(axis_.back(), axisFrom_ + 1e-9);
  Reduce();
  update();
}

QRectF ProfileView::Plot() const {
  return QRectF(rect()).adjusted(kLeft, kTop, -kRight, -kBottom);
}

// Reduce clears the columns when none has a value, so this is false both for no values and for
// values that fill no column.
bool ProfileView::HasValues() const {
  return !values_.empty() && !columns_.empty();
}

// Must run again whenever the plot's size changes, since the column count is the plot's width in
// pixels and the number of value steps depends on its height.
void ProfileView::Reduce() {
  const QRectF plot = Plot();
  // The value axis runs from a round number below the lowest value to one above the highest.
  valueStep_ = TrackView::RoundStep(range_.max - range_.min,
                                    std::max(2, static_cast<int>(plot.height() / 24)));
  // Both ends are rounded outward to whole steps: a range of 123 to 487 with a step of 100 is
  // shown from 100 to 500.
  shown_ = {std::floor(range_.min / valueStep_) * valueStep_,
            std::ceil(range_.max / valueStep_) * valueStep_};
  columns_ = TrackView::ReduceToColumns(axis_, values_, axisFrom_, axisTo_,
                                        std::max(0, static_cast<int>(plot.width())));
  const bool any = std::any_of(columns_.begin(), columns_.end(),
                               [](const TrackView::ProfileColumn& c) { return !c.empty; });
  if (!any) {
    columns_.clear();
  }
}

// Linear: axisFrom_ lands on the plot's left edge, axisTo_ on its right.
double ProfileView::ToX(double axis) const {
  const QRectF plot = Plot();
  return plot.left() + (axis - axisFrom_) / (axisTo_ - axisFrom_) * plot.width();
}

double ProfileView::ToY(double value) const {
  const QRectF plot = Plot();
  // Inverted, because screen y grows downwards: shown_.min lands on the bottom edge.
  return plot.bottom() - (value - shown_.min) / (shown_.max - shown_.min) * plot.height();
}

void ProfileView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Recomputes the columns for the new width before the next paint uses them.
  Reduce();
}

void ProfileView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().base());
  painter.setPen(palette().text().color());
  painter.drawText(QRectF(kLeft, 2, width() - kLeft, kTop - 2), Qt::AlignLeft | Qt::AlignVCenter,
                   title_);
  // With nothing to draw, only the title and the `empty` text appear, centred in the plot.
  if (!HasValues()) {
    painter.setPen(palette().placeholderText().color());
    painter.drawText(Plot(), Qt::AlignCenter, empty_);
    return;
  }
  DrawAxes(painter);
  DrawCurve(painter);
  DrawMark(painter);
}

void ProfileView::DrawAxes(QPainter& painter) const {
  const QRectF plot = Plot();
  const QColor grid = palette().mid().color();
  const double valueStep = valueStep_;
  for (const double v : TrackView::StepsBetween(shown_.min, shown_.max, valueStep)) {
    const double y = ToY(v);
    painter.setPen(QPen(grid, 0, Qt::DotLine));
    painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    painter.setPen(palette().text().color());
    painter.drawText(QRectF(0, y - 8, kLeft - 6, 16), Qt::AlignRight | Qt::AlignVCenter,
                     Number(v, valueStep));
  }
  // About one axis line per 90 pixels: a plot 540 pixels wide asks for 6.
  const double axisStep =
      TrackView::RoundStep(axisTo_ - axisFrom_, std::max(2, static_cast<int>(plot.width() / 90)));
  for (const double a : TrackView::StepsBetween(axisFrom_, axisTo_, axisStep)) {
    const double x = ToX(a);
    painter.setPen(QPen(grid, 0, Qt::DotLine));
    painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    painter.setPen(palette().text().color());
    painter.drawText(QRectF(x - 40, plot.bottom() + 2, 80, kBottom - 2), Qt::AlignCenter,
                     Number(a, axisStep));
  }
  painter.drawText(QRectF(plot.right() - 120, plot.bottom() + 2, 120 + kRight, kBottom - 2),
                   Qt::AlignRight | Qt::AlignVCenter, axisUnit_);
  painter.setPen(grid);
  painter.drawRect(plot);
}

// The outline runs through each column's first, lowest, highest and last value; the area
// below it is filled, so a single-point spike still shows as a line of its column.
void ProfileView::DrawCurve(QPainter& painter) const {
  const QRectF plot = Plot();
  QPolygonF outline;
  outline.reserve(static_cast<qsizetype>(columns_.size() * 4));
  QPainterPath bars;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const TrackView::ProfileColumn& c = columns_[i];
    if (c.empty) {
      continue;
    }
    // Column i sits on pixel i from the plot's left; the half pixel centres one-pixel lines on it.
    const double x = plot.left() + static_cast<double>(i) + 0.5;
    outline << QPointF(x, ToY(c.first));
    // Each column's vertical bar spans its lowest to highest value, so a spike survives even when
    // first and last are close.
    bars.moveTo(x, ToY(c.min));
    bars.lineTo(x, ToY(c.max));
    outline << QPointF(x, ToY(c.last));
  }
  if (outline.isEmpty()) {
    return;
  }
  QPolygonF area = outline;
  // The fill is closed straight down to the bottom edge under the last and the first column.
  area << QPointF(outline.back().x(), plot.bottom()) << QPointF(outline.front().x(), plot.bottom());
  QColor fill = colour_;
  fill.setAlpha(60);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawPolygon(area);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(colour_, 1));
  painter.drawPath(bars);
  // Only the outline is smoothed; the bars stay crisp, and the hint is turned off again so the
  // mark is drawn unsmoothed.
  painter.setRenderHint(QPainter::Antialiasing);
  painter.drawPolyline(outline);
  painter.setRenderHint(QPainter::Antialiasing, false);
}

void ProfileView::DrawMark(QPainter& painter) const {
  const std::optional<std::size_t> mark = Marked();
  // A mark from another view may lie past this axis's end; it is then ignored.
  if (!mark || *mark >= axis_.size()) {
    return;
  }
  const QRectF plot = Plot();
  const double x = ToX(axis_[*mark]);
  painter.setPen(QPen(MarkColour(), 1));
  painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
  // The dot is drawn only where this sample has a finite value; the line alone shows otherwise.
  if (*mark < values_.size() && std::isfinite(values_[*mark])) {
    painter.setBrush(MarkColour());
    painter.drawEllipse(QPointF(x, ToY(values_[*mark])), 3.5, 3.5);
    painter.setBrush(Qt::NoBrush);
  }
  if (!describe_) {
    return;
  }
  const QString text = describe_(*mark);
  const QFontMetricsF metrics(font());
  const double width = metrics.horizontalAdvance(text) + 10;
  // Example: plot right 628, line at 600, box 60 wide: 668 exceeds 628, so the box goes left of
  // the line, at max(52, 532) = 532.
  const double left = std::clamp(x + 8, plot.left(), std::max(plot.left(), plot.right() - width));
  const QRectF box(x + 8 + width > plot.right() ? std::max(plot.left(), x - 8 - width) : left,
                   plot.top() + 2, width, metrics.height() + 4);
  painter.fillRect(box, QColor(255, 255, 255, 225));
  painter.setPen(palette().text().color());
  painter.drawText(box, Qt::AlignCenter, text);
}

void ProfileView::mouseMoveEvent(QMouseEvent* event) {
  if (!HasValues() && axis_.empty()) {
    return;
  }
  const QRectF plot = Plot();
  // The pointer is clamped to the plot, so pointing into a margin picks the first or last sample.
  const double x = std::clamp(event->position().x(), plot.left(), plot.right());
  // The inverse of ToX: from pixel back to an axis value.
  const double at = axisFrom_ + (x - plot.left()) / plot.width() * (axisTo_ - axisFrom_);
  const std::size_t sample = TrackView::NearestByAxis(axis_, at);
  PointTo(sample);
}

}  // namespace Halvo::Outdoor
