// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/MapView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <cmath>

#include "gui/TileLoader.h"
#include "gui/trackview/MapScale.h"
#include "gui/trackview/TileSet.h"

namespace Halvo::Outdoor {
namespace {

using TrackView::ScreenPoint;
using TrackView::TileIndex;
using TrackView::WorldPoint;

const QColor kLand(0xf2, 0xef, 0xe9);
const QColor kGraticule(0xd4, 0xcf, 0xc4);
const QColor kTrack(0xd0, 0x28, 0x5a);
const QColor kStart(0x2e, 0x9e, 0x4f);
const QColor kEnd(0x30, 0x30, 0x30);
// Padding in pixels between the fitted track's bounds and the widget's edges.
constexpr double kMargin = 24;        // around the fitted track
constexpr double kPointerReach = 12;  // pixels from the track that still point at it
// Qt reports wheel angles in eighths of a degree, so 120 is 15 degrees.
constexpr int kWheelStep = 120;       // one notch of a common wheel

QPointF ToQt(ScreenPoint p) {
  return {p.x, p.y};
}

// A text on a pale box, for the notes drawn over the map.
void DrawNote(QPainter& painter, const QString& text, const QRectF& area, Qt::Alignment align) {
  const QFontMetricsF metrics(painter.font());
  // boundingRect places the text as the alignment would place it within area. The box then grows 4
  // px left and right and 2 px up and down as padding.
  const QRectF box =
      metrics.boundingRect(area, static_cast<int>(align), text).adjusted(-4, -2, 4, 2);
  // Alpha 200 of 255 lets the map show faintly through the box.
  painter.fillRect(box, QColor(255, 255, 255, 200));
  painter.setPen(QColor(0x33, 0x33, 0x33));
  painter.drawText(box, Qt::AlignCenter, text);
}

}  // namespace

// simplifier_ points into track_->world; the shared_ptr keeps that track alive while the view
// exists.
MapView::MapView(std::shared_ptr<const TrackView::TrackSeries> track, TileLoader* tiles,
                 QString attribution, QWidget* parent)
    : SampleView(parent),
      track_(std::move(track)),
      simplifier_(&track_->world),
      tiles_(tiles),
      attribution_(std::move(attribution)) {
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // paintEvent fills the whole rect with kLand before anything else, so Qt need not clear the
  // background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(200, 150);
  // The size here may not be final; resizeEvent resizes the view again and fits the track on the
  // first call.
  view_.Resize(width(), height());
  // Any change reported by the loader, such as a tile arriving, schedules a repaint.
  tiles_->OnChange([this] { update(); });
}

void MapView::FitTrack() {
  const TrackView::WorldBox box = TrackView::BoundsOf(track_->world);
  // Fits the track's bounds with kMargin pixels around them. An empty track has no bounds worth
  // fitting, so the zoom is then set to level 1.
  view_.Fit(box.northWest, box.southEast, kMargin);
  if (track_->world.empty()) {
    view_.SetZoom(1);
  }
  // Once set, fitted_ makes later resizes keep the current zoom and pan instead of fitting again.
  fitted_ = true;
  ViewChanged();
}

int MapView::TileZoom() const {
  // The tile level comes from the view's zoom and the screen's device pixel ratio.
  return TrackView::TileZoomFor(view_.Zoom(), devicePixelRatioF());
}

// Whatever moved the view: the loader learns which tiles are wanted now, then the map is
// drawn again. Never from paintEvent: drawing asks for nothing.
void MapView::ViewChanged() {
  const std::vector<TileIndex> shown = TrackView::TilesAround(view_, TileZoom(), 0);
  // The loader receives the tiles on screen (margin 0) and those with margin 1. The last flag is
  // true until the first paint.
  tiles_->Want(shown, TrackView::TilesAround(view_, TileZoom(), 1), !paintedOnce_);
  update();
}

void MapView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  view_.Resize(width(), height());
  if (!fitted_) {
    FitTrack();
  } else {
    ViewChanged();
  }
}

// ---- drawing --------------------------------------------------------------------------------

void MapView::paintEvent(QPaintEvent*) {
  // Layers go back to front: land colour, graticule, tiles, then track, markers, scale bar and
  // notes. Antialiasing is switched on only after the tiles are drawn.
  paintedOnce_ = true;
  QPainter painter(this);
  painter.fillRect(rect(), kLand);
  DrawGraticule(painter);
  DrawTiles(painter);
  painter.setRenderHint(QPainter::Antialiasing);
  DrawTrack(painter);
  DrawMarkers(painter);
  DrawScaleBar(painter);
  DrawNotes(painter);
}

void MapView::DrawTiles(QPainter& painter) const {
  // Tiles are drawn without smoothing.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  for (const TileIndex& tile : TrackView::TilesAround(view_, TileZoom(), 0)) {
    const TrackView::TileRect place = TrackView::PlaceTile(view_, tile);
    const QRectF target(place.corner.x, place.corner.y, place.size, place.size);
    // Find gives null for a tile not at hand. Its place is then filled from a coarser cached tile,
    // or left showing the graticule.
    if (const QImage* image = tiles_->Find(tile)) {
      painter.drawImage(target, *image);
    } else {
      DrawCoarserTile(painter, tile);
    }
  }
}

// While a tile is on its way, a part of a coarser one that is at hand stands in for it.
bool MapView::DrawCoarserTile(QPainter& painter, TileIndex tile) const {
  const TrackView::TileRect place = TrackView::PlaceTile(view_, tile);
  // Tries up to three levels coarser, never below level 0. Example: tile (10, 533, 341) with up =
  // 1 has parent (9, 266, 170). The part is kTileSize / 2, and the source starts at ((533 - 532) *
  // part, (341 - 340) * part), which is the parent's lower-right quarter.
  for (int up = 1; up <= 3 && tile.zoom - up >= 0; ++up) {
    const TileIndex parent{tile.zoom - up, tile.x >> up, tile.y >> up};
    const QImage* image = tiles_->Find(parent);
    if (image == nullptr) {
      continue;
    }
    const double part = static_cast<double>(TrackView::kTileSize) / (1 << up);
    const QRectF source((tile.x - (parent.x << up)) * part, (tile.y - (parent.y << up)) * part,
                        part, part);
    painter.drawImage(QRectF(place.corner.x, place.corner.y, place.size, place.size), *image,
                      source);
    return true;
  }
  return false;
}

void MapView::DrawGraticule(QPainter& painter) const {
  const TrackView::GeoPoint nw = TrackView::Unproject(view_.NorthWest());
  const TrackView::GeoPoint se = TrackView::Unproject(view_.SouthEast());
  // The longitude span is clamped to at least 1e-9 so DegreeStep never gets zero or a negative
  // span. The count asks for about one line per 110 pixels of width, and at least one.
  const double step = TrackView::DegreeStep(std::max(se.longitude - nw.longitude, 1e-9),
                                            std::max(1, width() / 110));
  painter.setPen(QPen(kGraticule, 1));
  for (const double lon : TrackView::StepsBetween(nw.longitude, se.longitude, step)) {
    // Longitude lines project latitude 0 and latitude lines longitude 0, since only x or only y of
    // the result is used.
    const double x = view_.ToScreen(TrackView::Project({0, lon})).x;
    painter.drawLine(QPointF(x, 0), QPointF(x, height()));
  }
  for (const double lat : TrackView::StepsBetween(se.latitude, nw.latitude, step)) {
    const double y = view_.ToScreen(TrackView::Project({lat, 0})).y;
    painter.drawLine(QPointF(0, y), QPointF(width(), y));
  }
}

// The thinned track, cut into the runs that cross the widget: deep in, most of a long track
// lies outside and costs nothing.
void MapView::DrawTrack(QPainter& painter) {
  const std::vector<WorldPoint>& world = track_->world;
  if (world.empty()) {
    return;
  }
  // The area extends 8 px past each edge so segments just outside, whose round caps could show,
  // still count.
  const QRectF area = QRectF(rect()).adjusted(-8, -8, 8, 8);
  std::vector<QPolygonF> runs;
  QPolygonF run;
  std::optional<QPointF> previous;
  for (const std::uint32_t index : simplifier_.Indices(view_.Zoom())) {
    const QPointF p = ToQt(view_.ToScreen(world[index]));
    // A segment is kept when its bounding box meets the area. A run starts with the segment's
    // first point, and the first segment that misses closes the run. For points outside, inside,
    // outside, the two segments touching the inside point form one run of three points.
    if (previous && QRectF(*previous, p).normalized().intersects(area)) {
      if (run.isEmpty()) {
        run << *previous;
      }
      run << p;
    } else if (!run.isEmpty()) {
      runs.push_back(std::move(run));
      run = QPolygonF();
    }
    previous = p;
  }
  if (!run.isEmpty()) {
    runs.push_back(std::move(run));
  }
  // A one-point track has no segments and so draws no line.
  if (runs.empty() && world.size() == 1) {
    return;  // a lone point: its start and end markers say it all
  }
  // Each run is stroked twice: first a wide translucent white line, then the narrower track colour
  // over it, which leaves a white edge on either side.
  for (const auto& [colour, widthPx] :
       {std::pair{QColor(255, 255, 255, 220), 6.0}, std::pair{kTrack, 3.0}}) {
    painter.setPen(QPen(colour, widthPx, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (const QPolygonF& polyline : runs) {
      painter.drawPolyline(polyline);
    }
  }
}

void MapView::DrawMarkers(QPainter& painter) const {
  const std::vector<WorldPoint>& world = track_->world;
  if (world.empty()) {
    return;
  }
  const auto dot = [&](std::size_t index, const QColor& fill, double radius) {
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(fill);
    painter.drawEllipse(ToQt(view_.ToScreen(world[index])), radius, radius);
  };
  // The end is drawn before the start, so where they meet the start marker is on top. A marked
  // sample inside the track is drawn over both, with a larger radius.
  dot(world.size() - 1, kEnd, 6);
  dot(0, kStart, 6);
  if (const auto mark = Marked(); mark && *mark < world.size()) {
    dot(*mark, MarkColour(), 7);
  }
  painter.setBrush(Qt::NoBrush);
}

void MapView::DrawScaleBar(QPainter& painter) const {
  // 120 pixels is passed as the wanted bar length. A width of zero or less means no bar is drawn.
  const TrackView::ScaleBar bar = TrackView::ChooseScaleBar(view_.MetresPerPixel(), 120);
  if (bar.pixels <= 0) {
    return;
  }
  // The bar starts 10 px from the left and 12 px above the bottom. Its label box sits 26 px above
  // it and is as wide as the bar.
  const QPointF origin(10, height() - 12);
  const QString label = QString::fromStdString(bar.label);
  DrawNote(painter, label, QRectF(origin.x(), origin.y() - 26, bar.pixels, 16), Qt::AlignLeft);
  painter.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::FlatCap));
  // One polyline draws the bar with a 5-pixel upward tick at each end.
  painter.drawPolyline(QPolygonF{origin + QPointF(0, -5), origin, origin + QPointF(bar.pixels, 0),
                                 origin + QPointF(bar.pixels, -5)});
}

void MapView::DrawNotes(QPainter& painter) const {
  QFont small = font();
  // Notes use 85% of the widget's font size.
  small.setPointSizeF(small.pointSizeF() * 0.85);
  painter.setFont(small);
  const QRectF inner = QRectF(rect()).adjusted(6, 6, -6, -4);
  if (!attribution_.isEmpty()) {
    DrawNote(painter, attribution_, inner, Qt::AlignRight | Qt::AlignBottom);
  }
  // Problem text reported by the loader shows at the top left, opposite the attribution.
  if (!tiles_->Problem().isEmpty()) {
    DrawNote(painter, tiles_->Problem(), inner, Qt::AlignLeft | Qt::AlignTop);
  }
}

// ---- pointer and keys -----------------------------------------------------------------------

void MapView::Point(QPointF at) {
  // Only points of the thinned track at the current zoom are candidates, within kPointerReach (12)
  // pixels. With nothing that near, PointTo gets nullopt.
  const std::optional<std::uint32_t> nearest = TrackView::NearestOnScreen(
      view_, track_->world, simplifier_.Indices(view_.Zoom()), {at.x(), at.y()}, kPointerReach);
  const std::optional<std::size_t> sample =
      nearest ? std::optional<std::size_t>(*nearest) : std::nullopt;
  PointTo(sample);
}

void MapView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // A left press starts a drag; pointer moves then pan the map instead of pointing.
    dragFrom_ = event->position();
    setCursor(Qt::ClosedHandCursor);
  }
}

void MapView::mouseMoveEvent(QMouseEvent* event) {
  if (dragFrom_) {
    const QPointF moved = event->position() - *dragFrom_;
    // The origin moves on each event, so every pan step is only the distance since the previous
    // move.
    dragFrom_ = event->position();
    view_.PanBy(moved.x(), moved.y());
    ViewChanged();
    return;
  }
  // Without a drag, moving the pointer points at the nearest track sample.
  Point(event->position());
}

void MapView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    dragFrom_.reset();
    unsetCursor();
  }
}

void MapView::wheelEvent(QWheelEvent* event) {
  // Fine-grained wheels and touchpads send parts of a notch: a level per whole notch.
  wheelAngle_ += event->angleDelta().y();
  // Example: deltas of 40, 40 and 40 add up to 120, giving one step and a remainder of 0. A delta
  // of -200 gives -1 step and keeps -80, because integer division truncates toward zero.
  const int steps = wheelAngle_ / kWheelStep;
  wheelAngle_ -= steps * kWheelStep;
  // The view is refreshed only when ZoomAround returns true.
  if (steps != 0 && view_.ZoomAround({event->position().x(), event->position().y()}, steps)) {
    ViewChanged();
  }
  event->accept();
}

void MapView::keyPressEvent(QKeyEvent* event) {
  const ScreenPoint centre{width() / 2.0, height() / 2.0};
  // Each arrow key pans a quarter of the widget's larger side. Left pans by +step, the same
  // direction as dragging the pointer to the right.
  const double step = std::max(width(), height()) / 4.0;
  switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      view_.ZoomAround(centre, 1);
      break;
    case Qt::Key_Minus:
      view_.ZoomAround(centre, -1);
      break;
    case Qt::Key_Left:
      view_.PanBy(step, 0);
      break;
    case Qt::Key_Right:
      view_.PanBy(-step, 0);
      break;
    case Qt::Key_Up:
      view_.PanBy(0, step);
      break;
    case Qt::Key_Down:
      view_.PanBy(0, -step);
      break;
    default:
      // Other keys go to QWidget, and ViewChanged is skipped for them.
      QWidget::keyPressEvent(event);
      return;
  }
  ViewChanged();
}

}  // namespace Halvo::Outdoor
