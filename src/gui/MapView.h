// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "gui/SampleView.h"
#include "gui/trackview/MapViewport.h"
#include "gui/trackview/TrackSeries.h"
#include "gui/trackview/TrackSimplifier.h"

namespace Halvo::Outdoor {

class TileLoader;

// The track on a slippy map: tiles when there are any, always a plain background with a
// graticule, the track thinned for the zoom level, its start and end, the scale bar, the
// attribution at the bottom right and a quiet line that says why there is no map. Wheel
// zooms around the pointer, a drag pans, +, − and the arrows do the same from the keyboard.
// Drawing only: the arithmetic is in trackview, the tiles come from the loader.
class MapView : public SampleView {
 public:
  MapView(std::shared_ptr<const TrackView::TrackSeries> track, TileLoader* tiles,
          QString attribution, QWidget* parent);

  const TrackView::MapViewport& Viewport() const { return view_; }
  // Fits the whole track into the widget.
  void FitTrack();

  QSize sizeHint() const override { return {640, 420}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int TileZoom() const;
  void ViewChanged();
  void Point(QPointF at);
  void DrawTiles(QPainter& painter) const;
  bool DrawCoarserTile(QPainter& painter, TrackView::TileIndex tile) const;
  void DrawGraticule(QPainter& painter) const;
  void DrawTrack(QPainter& painter);
  void DrawMarkers(QPainter& painter) const;
  void DrawScaleBar(QPainter& painter) const;
  void DrawNotes(QPainter& painter) const;

  std::shared_ptr<const TrackView::TrackSeries> track_;
  TrackView::TrackSimplifier simplifier_;
  TrackView::MapViewport view_{640, 420};
  TileLoader* tiles_;
  QString attribution_;
  bool fitted_ = false;
  bool paintedOnce_ = false;
  std::optional<QPointF> dragFrom_;
  int wheelAngle_ = 0;
};

}  // namespace Halvo::Outdoor
