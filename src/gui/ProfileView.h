// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QString>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "gui/SampleView.h"
#include "gui/trackview/ProfileReduction.h"

namespace Halvo::Outdoor {

// One profile of the track (altitude or speed against distance or time), drawn with QPainter
// from every point: each pixel column shows the lowest and highest value of the points in it,
// so no peak is lost however long the track. Pointing at it names the sample there; a marked
// sample is shown as a line with the values there. Drawing only: the reduction is in
// trackview and is worked out again only when the width or the data change.
class ProfileView : public SampleView {
 public:
  using Describe = std::function<QString(std::size_t sample)>;

  ProfileView(QString title, QColor colour, QWidget* parent);

  // The values against the axis (ascending), one each per sample; `empty` is said instead
  // when there are no values. The spans must outlive the widget's use of them.
  void SetData(std::span<const double> axis, std::span<const double> values, QString axisUnit,
               QString empty);
  void SetDescribe(Describe describe) { describe_ = std::move(describe); }

  QSize sizeHint() const override { return {640, 130}; }
  QSize minimumSizeHint() const override { return {200, 90}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  QRectF Plot() const;
  void Reduce();
  bool HasValues() const;
  double ToX(double axis) const;
  double ToY(double value) const;
  void DrawAxes(QPainter& painter) const;
  void DrawCurve(QPainter& painter) const;
  void DrawMark(QPainter& painter) const;

  QString title_;
  QColor colour_;
  std::span<const double> axis_;
  std::span<const double> values_;
  QString axisUnit_;
  QString empty_;
  TrackView::ValueRange range_;  // of the values
  TrackView::ValueRange shown_;  // of the value axis: round numbers around range_
  double valueStep_ = 1;
  double axisFrom_ = 0;
  double axisTo_ = 1;
  std::vector<TrackView::ProfileColumn> columns_;
  Describe describe_;
};

}  // namespace Halvo::Outdoor
